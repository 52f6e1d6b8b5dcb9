// The stand-in notepad: shows the text file named by its command line in a read-only window.
// All arguments together, joined with blanks, are the file's path, so a path with blanks works
// whether or not the caller quoted it.
//
// Like the boxes and dialogs of the platform layer, the window takes part in the automation
// channel: with TELLWICK_DIALOG_LOG set it logs one "form" line (caption: the window title,
// text: the file's path, icon "error" when the file could not be shown); with
// TELLWICK_DIALOG_ANSWERS set it closes by itself once shown, without taking an answer line.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

#include "platform/automation.h"

namespace {

// Larger files are not loaded; the window says so.
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

struct Shown {
    QString title;
    QString text;
    bool failed = false;
};

Shown LoadFile(const QString& path) {
    if (path.isEmpty())
        return {"Notepad", "No file was named. Start notepad.exe with the path of a text file.",
                true};
    QString title = QFileInfo(path).fileName() + " - Notepad";
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return {title, "Cannot open the file \"" + path + "\": there is no such file.", true};
    if (file.size() > kMaxBytes)
        return {title, "Cannot show the file \"" + path + "\": it is larger than 16 MB.", true};
    if (!file.open(QIODevice::ReadOnly))
        return {title, "Cannot open the file \"" + path + "\": " + file.errorString() + ".", true};
    QString text = QString::fromUtf8(file.readAll());
    text.replace("\r\n", "\n").replace('\r', '\n');
    return {title, text, false};
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are taken before Qt removes the options it knows.
    QStringList parts;
    for (int i = 1; i < argc; ++i) parts << QString::fromLocal8Bit(argv[i]);
    QString path = parts.join(' ');

    QApplication app(argc, argv);
    Shown shown = LoadFile(path);
    QPlainTextEdit window;
    window.setReadOnly(true);
    window.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    window.setLineWrapMode(QPlainTextEdit::NoWrap);
    window.setPlainText(shown.text);
    window.setWindowTitle(shown.title);
    window.resize(720, 520);
    window.show();

    plat::DialogRecord record;
    record.kind = "form";
    record.caption = shown.title.toStdString();
    record.text = path.toStdString();
    record.icon = shown.failed ? "error" : "";
    plat::LogDialog(record, "");
    if (plat::DialogsAutomated()) QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
