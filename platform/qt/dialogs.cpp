// Message boxes, the standard error box and the open and save dialogs in Qt. Each goes through
// the automation channel first: when answers are automated, no widget is made at all.

#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/automation.h"

namespace plat {
namespace {

struct BoxButton {
    const char* caption;
    int id;
    QMessageBox::StandardButton qt;
};

constexpr BoxButton kOk{"OK", IDOK, QMessageBox::Ok};
constexpr BoxButton kCancel{"Cancel", IDCANCEL, QMessageBox::Cancel};
constexpr BoxButton kYes{"Yes", IDYES, QMessageBox::Yes};
constexpr BoxButton kNo{"No", IDNO, QMessageBox::No};

// The buttons of a MessageBoxA type, left to right. Types this layer does not offer get OK.
std::vector<BoxButton> ButtonsOf(unsigned type) {
    switch (type & 0xFu) {
        case MB_OKCANCEL:
            return {kOk, kCancel};
        case MB_YESNOCANCEL:
            return {kYes, kNo, kCancel};
        case MB_YESNO:
            return {kYes, kNo};
        default:
            return {kOk};
    }
}

// MB_DEFBUTTONn as an index; one past the buttons falls back to the first, as the original does.
std::size_t DefaultIndex(unsigned type, std::size_t count) {
    std::size_t index = (type >> 8) & 0xFu;
    return index < count ? index : 0;
}

std::string IconName(unsigned type) {
    switch (type & 0xF0u) {
        case MB_ICONERROR:
            return "error";
        case MB_ICONQUESTION:
            return "question";
        case MB_ICONWARNING:
            return "warning";
        case MB_ICONINFORMATION:
            return "information";
        default:
            return "";
    }
}

QMessageBox::Icon QtIcon(unsigned type) {
    switch (type & 0xF0u) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The texts break lines with CR and LF pairs in either order; a label wants one line feed each.
QString DisplayText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\n' && c != '\r') {
            out.push_back(c);
            continue;
        }
        out.push_back('\n');
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if ((next == '\n' || next == '\r') && next != c) ++i;
    }
    return QString::fromStdString(out);
}

// Shows a real QMessageBox and returns the index of the button the person chose.
std::size_t RunMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                          unsigned type, const std::vector<BoxButton>& buttons,
                          std::size_t defaultIndex) {
    QMessageBox box(parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));
    box.setIcon(QtIcon(type));
    std::vector<QPushButton*> pushButtons;
    for (const BoxButton& b : buttons) {
        QPushButton* pb = box.addButton(b.qt);
        pb->setText(QString::fromLatin1(b.caption));
        pushButtons.push_back(pb);
    }
    box.setDefaultButton(pushButtons[defaultIndex]);
    box.exec();
    auto hit = std::find(pushButtons.begin(), pushButtons.end(), box.clickedButton());
    if (hit != pushButtons.end()) return std::size_t(hit - pushButtons.begin());
    // Closed without a button: Cancel where the box has one, else its default.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].id == IDCANCEL) return i;
    return defaultIndex;
}

// "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt name filters. The class library's description is
// kept as the visible text (Qt hides the pattern group that follows it); "*.*" means every file
// there, "*" here.
QStringList QtNameFilters(const std::string& vclFilter) {
    QStringList parts = QString::fromStdString(vclFilter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QString mask : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            mask = mask.trimmed();
            patterns << (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask);
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        QString description = parts[i].trimmed();
        if (description.isEmpty()) description = parts[i + 1];
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

// The 1-based entry of the filter the dialog reports as selected. With the pattern group
// hidden, Qt reports the visible text, so both forms are compared.
int SelectedFilterIndex(const QStringList& filters, const QString& selected, int fallback) {
    const QRegularExpression patternGroup(QStringLiteral("\\s*\\([^()]*\\)$"));
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == selected || QString(filters[i]).remove(patternGroup) == selected)
            return int(i) + 1;
    }
    return fallback;
}

struct FileChoice {
    std::string path;
    int filterIndex = 1;
};

struct FileDialogSetup {
    FileDialog::Kind kind;
    std::string title, filter, defaultExt, proposedName;
    int filterIndex;
};

// Shows a real, non-native QFileDialog; nullopt when the person cancels.
std::optional<FileChoice> RunFileDialog(QWidget* parent, const FileDialogSetup& s) {
    const bool open = s.kind == FileDialog::Kind::Open;
    QFileDialog dlg(parent, QString::fromStdString(s.title));
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    // Open accepts names of files that do not exist; Save replaces without a question.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (!open) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(s.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        dlg.selectNameFilter(filters[std::clamp(s.filterIndex, 1, int(filters.size())) - 1]);
    }
    if (!s.defaultExt.empty()) dlg.setDefaultSuffix(QString::fromStdString(s.defaultExt));
    if (!s.proposedName.empty()) {
        QFileInfo proposed(QString::fromStdString(s.proposedName));
        dlg.setDirectory(proposed.absolutePath());
        dlg.selectFile(proposed.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return FileChoice{dlg.selectedFiles().first().toStdString(),
                      SelectedFilterIndex(filters, dlg.selectedNameFilter(), s.filterIndex)};
}

// The automated file dialog: the next answer line is the full path; an empty line, or no line
// left, cancels.
std::optional<FileChoice> AutomatedFileChoice(int filterIndex) {
    std::optional<std::string> line = NextDialogAnswer();
    if (!line || line->empty()) return std::nullopt;
    return FileChoice{*line, filterIndex};
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.string();
}

}  // namespace

int MessageBox(QWidget* parent, const std::string& text, const std::string& caption,
               unsigned type) {
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const std::size_t defaultIndex = DefaultIndex(type, buttons.size());
    DialogRecord record{"message",      caption, text,
                        IconName(type), {},      buttons[defaultIndex].caption};
    for (const BoxButton& b : buttons) record.buttons.emplace_back(b.caption);

    if (DialogsAutomated()) return buttons[ChooseAutomatedButton(record)].id;
    std::size_t chosen = RunMessageBox(parent, text, caption, type, buttons, defaultIndex);
    LogDialog(record, buttons[chosen].caption);
    return buttons[chosen].id;
}

void ShowStandardError(QWidget* parent, const std::string& errorText) {
    MessageBox(parent, errorText + ".", QGuiApplication::applicationDisplayName().toStdString(),
               MB_OK | MB_ICONERROR);
}

FileDialog::FileDialog(Kind kind, std::string title, std::string filter, std::string defaultExt)
    : kind_(kind),
      title_(std::move(title)),
      filter_(std::move(filter)),
      defaultExt_(std::move(defaultExt)) {}

bool FileDialog::Execute(QWidget* parent) {
    const bool open = kind_ == Kind::Open;
    DialogRecord record{
        open ? "open" : "save", title_, fileName_, "", {open ? "Open" : "Save", "Cancel"}, ""};
    std::optional<FileChoice> choice =
        DialogsAutomated()
            ? AutomatedFileChoice(filterIndex_)
            : RunFileDialog(parent, {kind_, title_, filter_, defaultExt_, fileName_, filterIndex_});
    if (!choice) {
        LogDialog(record, "");
        return false;
    }
    fileName_ = WithDefaultExtension(AbsolutePath(choice->path), defaultExt_);
    filterIndex_ = choice->filterIndex;
    LogDialog(record, fileName_);
    return true;
}

std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt) {
    std::string ext = defaultExt;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot marks a hidden file here, not an extension.
    if (ext.empty() || name.empty() || name.find('.', 1) != std::string::npos) return path;
    return path + "." + ext;
}

}  // namespace plat
