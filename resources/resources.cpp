#include "resources/resources.h"

#include <QFile>

// Declared by Q_INIT_RESOURCE at file scope; it must not sit in a namespace.
static void InitZorvantImages() { Q_INIT_RESOURCE(zorvant); }

bool RegisterBuiltInImages() {
    InitZorvantImages();
    return QFile::exists(QStringLiteral(":/zorvant/IMG_BACK.bmp"));
}
