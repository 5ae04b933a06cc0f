// zv_rasterise: turns the hand-drawn SVG sources in resources/ into the
// pictures built into the program. Run by the build; see resources/CMakeLists.txt.
//
//   zv_rasterise icon <svg> <outdir> <NAME> <size>[,<size>...] [--variants]
//       <NAME>.png at the first size, <NAME>@<N>.png at each other size;
//       with --variants also <NAME>_H (hover) and <NAME>_D (disabled), each
//       derived from the drawing at its own size (<NAME>_H.png,
//       <NAME>_H@<N>.png ...).
//   zv_rasterise render <svg> <size>:<out.png> [<size>:<out.png> ...]
//   zv_rasterise background <width> <height> <seed> <out.bmp>
//
// A drawing redone by hand for one small size sits beside its SVG as
// <stem>@<N>.svg (ICON_app@16.svg) and is used for that size instead.
#include "tools/rasterise/image_bake.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "zv_rasterise: %s\n", qPrintable(message));
    return 1;
}

bool WritePng(QImage image, const QString& path, QString* error) {
    bake::AvoidMappedGreys(image);
    return bake::WriteFileAtomically(path, bake::EncodePng(image), error);
}

QString SourceFor(const QString& svg, int size) {
    const QFileInfo info(svg);
    const QString own = info.dir().filePath(QStringLiteral("%1@%2.svg").arg(info.completeBaseName()).arg(size));
    return QFileInfo::exists(own) ? own : svg;
}

bool ParseSize(const QString& text, int* size) {
    bool ok = false;
    *size = text.toInt(&ok);
    return ok && *size > 0 && *size <= 4096;
}

int Icon(const QStringList& args) {
    if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && args[4] != "--variants"))
        return Fail("usage: icon <svg> <outdir> <NAME> <size>[,<size>...] [--variants]");
    const QString svg = args[0], name = args[2];
    const QDir outdir(args[1]);
    QList<int> sizes;
    for (const QString& part : args[3].split(',')) {
        int size = 0;
        if (!ParseSize(part, &size)) return Fail("bad size: " + part);
        sizes.append(size);
    }
    QString error;
    for (int i = 0; i < sizes.size(); ++i) {
        const QImage image = bake::RenderSvgFile(SourceFor(svg, sizes[i]), sizes[i], &error);
        if (image.isNull()) return Fail(svg + ": " + error);
        auto file = [&](const QString& stem) {
            return i == 0 ? stem + ".png" : QStringLiteral("%1@%2.png").arg(stem).arg(sizes[i]);
        };
        if (!WritePng(image, outdir.filePath(file(name)), &error)) return Fail(error);
        if (args.size() == 5) {
            if (!WritePng(bake::MakeHot(image), outdir.filePath(file(name + "_H")), &error) ||
                !WritePng(bake::MakeDisabled(image), outdir.filePath(file(name + "_D")), &error))
                return Fail(error);
        }
    }
    return 0;
}

int Render(const QStringList& args) {
    if (args.size() < 2) return Fail("usage: render <svg> <size>:<out.png> ...");
    QString error;
    for (int i = 1; i < args.size(); ++i) {
        const int colon = args[i].indexOf(':');
        int size = 0;
        if (colon < 0 || !ParseSize(args[i].left(colon), &size)) return Fail("bad output: " + args[i]);
        const QImage image = bake::RenderSvgFile(SourceFor(args[0], size), size, &error);
        if (image.isNull()) return Fail(args[0] + ": " + error);
        if (!WritePng(image, args[i].mid(colon + 1), &error)) return Fail(error);
    }
    return 0;
}

int Background(const QStringList& args) {
    int w = 0, h = 0;
    bool seedOk = false;
    if (args.size() != 4 || !ParseSize(args[0], &w) || !ParseSize(args[1], &h))
        return Fail("usage: background <width> <height> <seed> <out.bmp>");
    const std::uint32_t seed = args[2].toUInt(&seedOk);
    if (!seedOk) return Fail("bad seed: " + args[2]);
    QString error;
    if (!bake::WriteFileAtomically(args[3], bake::EncodeBmp24(bake::MakeBackground(w, h, seed)), &error))
        return Fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No window system: SVG rendering and image files need none.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Fail("usage: icon | render | background ...");
    const QString command = args.takeFirst();
    if (command == "icon") return Icon(args);
    if (command == "render") return Render(args);
    if (command == "background") return Background(args);
    return Fail("unknown command: " + command);
}
