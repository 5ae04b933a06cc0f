// Message boxes, file dialogs and the scripted responder of the tests.
//
// Implements: MessageBox, GetOpenFileName, GetSaveFileName,
// SetModalResponder.
//
// The file dialogs are Qt's own (not the desktop's), so that tests and
// scripted input can drive them. Their one filter matches case-insensitively,
// so "*.txt" also lists "a.TXT". While a box or dialog is open, timers and
// posted messages keep being delivered (see loop.cpp).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>

#include <unistd.h>

#include "platform/qt/internal.h"
#include "platform/testing.h"

namespace {

ModalResponder* g_responder = nullptr;

// What a title bar needs beside its caption: the window's icon, three
// buttons and the margins, in pixels.
constexpr int kTitleBarRoom = 5 * 28;

QString FilterString(const std::string& text, const std::string& pattern) {
    QString t = QString::fromUtf8(text.c_str());
    const QString p = QString::fromUtf8(pattern.c_str());
    if (p.isEmpty()) return t;
    if (t.contains(QLatin1Char('(') + p + QLatin1Char(')'))) return t;
    return (t.isEmpty() ? p : t) + QStringLiteral(" (") + p + QLatin1Char(')');
}

// A folder that is gone opens the user's documents, never the program's
// own folder (installed, nothing there is the user's).
QString StartFolder(const std::string& wanted) {
    QString w = QString::fromUtf8(wanted.c_str());
    if (!w.isEmpty() && QFileInfo(w).isDir()) return w;
    QString documents = QString::fromUtf8(GetUserFolder(UserFolder::Documents).c_str());
    if (!documents.isEmpty()) return documents;
    return QDir::homePath();
}

// Qt's save dialog greys its Save button for a name longer than the folder
// allows, and says nothing: a line under the name says why, and how long a
// name may be (in bytes, as the file system counts).
void SayWhenTheNameIsTooLong(QFileDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!edit || !grid) return;
    auto* why = new QLabel(&dialog);
    why->setObjectName(QStringLiteral("nameTooLong"));
    why->setWordWrap(true);
    why->hide();
    grid->addWidget(why, grid->rowCount(), 0, 1, grid->columnCount());
    auto check = [&dialog, edit, why] {
        const QString text = edit->text();
        const QByteArray name = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1).toUtf8();
        const long limit = ::pathconf(QFile::encodeName(dialog.directory().absolutePath()).constData(), _PC_NAME_MAX);
        const long most = limit > 0 ? limit : 255;
        if (name.size() > most) {
            why->setText(QStringLiteral("The name is %1 bytes long; a file name may have at most %2.")
                             .arg(name.size())
                             .arg(most));
            why->show();
        } else {
            why->hide();
        }
    };
    QObject::connect(edit, &QLineEdit::textChanged, why, check);
    check();
}

int RunFileDialog(FileDialogRequest& request, bool open) {
    if (g_responder) {
        ModalRecord record;
        record.kind = open ? ModalRecord::OpenDialog : ModalRecord::SaveDialog;
        record.caption = request.title;
        record.flags = request.flags;
        record.request = request;
        std::string path;
        if (!g_responder->AnswerDialog(record, path)) return 0;
        request.fileName = path;
        return 1;
    }
    QWidget* parent = zv::IsLive(request.owner) && request.owner->widget ? request.owner->widget->window() : nullptr;
    QFileDialog dialog(parent, QString::fromUtf8(request.title.c_str()), StartFolder(request.initialFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open && (request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The program asks about overwriting itself.
    if (!open) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString filter = FilterString(request.filterText, request.filterPattern);
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QString ext = QString::fromUtf8(request.defaultExtension.c_str());
    while (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
    if (!request.fileName.empty()) dialog.selectFile(QString::fromUtf8(request.fileName.c_str()));
    if (!open) SayWhenTheNameIsTooLong(dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The details' columns as wide as their texts ("362 bytes", not
    // "362...tes"); the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    int result;
    {
        zv::ModalScope modal;
        result = dialog.exec();
    }
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    request.fileName = dialog.selectedFiles().first().toUtf8().toStdString();
    return 1;
}

}  // namespace

void SetModalResponder(ModalResponder* responder) { g_responder = responder; }

ModalResponder* zv::ScriptedResponder() { return g_responder; }

int MessageBox(HWND, const std::string& text, const std::string& caption, UINT flags) {
    const bool okCancel = (flags & 0xF) == MB_OKCANCEL;
    if (g_responder) {
        ModalRecord record;
        record.kind = ModalRecord::Box;
        record.text = text;
        record.caption = caption;
        record.flags = flags;
        return g_responder->AnswerBox(record);
    }
    // Boxes have no owner window, as the program asks.
    QMessageBox box;
    box.setWindowTitle(QString::fromUtf8(caption.c_str()));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text.c_str()));
    switch (flags & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case 0x20: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    QPushButton* cancel = okCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
    box.setDefaultButton(cancel && (flags & 0xF00) == MB_DEFBUTTON2 ? cancel : ok);
    box.setEscapeButton(cancel ? cancel : ok);  // Escape or the close button
    box.setWindowModality(Qt::ApplicationModal);
    // Wide enough for its caption in the window manager's title bar (a bold
    // face of about the program's size, beside the window's icon and three
    // buttons); a box sized for a short text alone cut it.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    // Exactly the caption the program gives, an empty one too.
    box.winId();
    if (QWindow* w = box.windowHandle()) zv::SetExactTitle(w->winId(), caption);
    {
        zv::ModalScope modal;
        box.exec();
    }
    return cancel && box.clickedButton() != ok ? IDCANCEL : IDOK;
}

int GetOpenFileName(FileDialogRequest& request) { return RunFileDialog(request, true); }
int GetSaveFileName(FileDialogRequest& request) { return RunFileDialog(request, false); }
