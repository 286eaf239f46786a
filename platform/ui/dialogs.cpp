/*
 * Asks the user something and hands back the answer: each function fills a DialogRequest and then
 * tries three ways in a fixed order. Once the dialogs have ended the cancelling answer comes at
 * once; otherwise an installed handler answers; otherwise a real Qt dialog is built. The modal
 * ones are made on the heap and run through execModal, which lists them while they run. That list
 * and the ended flag are shared state, so endDialogs can close what is running and refuse what is
 * asked later.
 */
#include "platform/ui/dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <type_traits>

#include "platform/core/paths.h"
#include "platform/ui/commondialog.h"

namespace platform::ui {

namespace {

// Returns a reference, so setDialogHandler assigns straight into the one stored handler. The
// function-local static is built on first use and so does not depend on the order in which other
// statics are set up.
DialogHandler& installedHandler()
{
    static DialogHandler handler;
    return handler;
}

// The modal dialogs running now, innermost last, and whether the program is
// ending (then no dialog is shown any more).
struct ModalDialogs {
    // Guarded pointers: an entry turns null by itself when its dialog is deleted while still
    // listed.
    QList<QPointer<QDialog>> running;
    bool ended = false;
};

ModalDialogs& modalDialogs()
{
    static ModalDialogs dialogs;
    return dialogs;
}

// The title a window shows: its own, or the one the window system gives it.
QString shownTitle(const DialogRequest& request)
{
    // A title given by the caller wins. Without one the kind decides, so kind must be set before
    // this is called: an empty title with Kind::SaveFile gives "Save As".
    if (!request.title.isEmpty())
        return request.title;
    switch (request.kind) {
    case DialogRequest::Kind::Message:
    case DialogRequest::Kind::Input: return applicationTitle();
    case DialogRequest::Kind::OpenFile: return QStringLiteral("Open");
    case DialogRequest::Kind::SaveFile: return QStringLiteral("Save As");
    case DialogRequest::Kind::Color: return QStringLiteral("Color");
    case DialogRequest::Kind::Font: return QStringLiteral("Font");
    }
    return applicationTitle();
}

std::optional<DialogAnswer> askHandler(const DialogRequest& request)
{
    // No value here means that nobody was asked and the real dialog must be shown. It differs from
    // an answer whose own text, color or font is empty, which means that the dialog was cancelled.
    if (!installedHandler())
        return std::nullopt;
    // Copy first: the handler may replace itself while answering.
    const DialogHandler handler = installedHandler();
    return handler(request);
}

struct ButtonSet {
    QList<int> results;  // in the order shown
    int escape;          // what closing the box gives
};

// The low four bits choose the buttons: style 36 is Question (32) plus YesNo (4), 36 & 0x0F is 4,
// and the box gets Yes and No with No as its escape. A value without a case of its own gives a
// single OK. The escape result must be one of the results listed, because callers look up its
// index.
ButtonSet buttonsOf(int style)
{
    switch (style & msg::ButtonsMask) {
    case msg::OKCancel: return {{msg::OK, msg::Cancel}, msg::Cancel};
    case msg::AbortRetryIgnore: return {{msg::Abort, msg::Retry, msg::Ignore}, msg::Abort};
    case msg::YesNoCancel: return {{msg::Yes, msg::No, msg::Cancel}, msg::Cancel};
    case msg::YesNo: return {{msg::Yes, msg::No}, msg::No};
    case msg::RetryCancel: return {{msg::Retry, msg::Cancel}, msg::Cancel};
    default: return {{msg::OK}, msg::OK};
    }
}

QMessageBox::StandardButton standardButton(int result)
{
    switch (result) {
    case msg::OK: return QMessageBox::Ok;
    case msg::Cancel: return QMessageBox::Cancel;
    case msg::Abort: return QMessageBox::Abort;
    case msg::Retry: return QMessageBox::Retry;
    case msg::Ignore: return QMessageBox::Ignore;
    case msg::Yes: return QMessageBox::Yes;
    case msg::No: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// The icon bits are compared as one number, not tested one by one: Exclamation is 48, which is
// Critical (16) and Question (32) together, so a bit test would take it for either.
QMessageBox::Icon iconOf(int style)
{
    switch (style & msg::IconMask) {
    case msg::Critical: return QMessageBox::Critical;
    case msg::Question: return QMessageBox::Question;
    case msg::Exclamation: return QMessageBox::Warning;
    case msg::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int showMessageBox(const DialogRequest& request, QWidget* parent)
{
    const ButtonSet set = buttonsOf(request.style);
    // Made on the heap: its owner may be closed and deleted while it runs,
    // and a box on the stack would then be deleted twice.
    QPointer<QMessageBox> box = new QMessageBox(iconOf(request.style), request.title, request.text,
                                                QMessageBox::NoButton, parent);
    // Runs parallel to set.results: the button at an index stands for the result at the same
    // index, and the click is translated back that way.
    QList<QPushButton*> buttons;
    for (int result : set.results)
        buttons.append(box->addButton(standardButton(result)));
    // The default button: the first, or the second/third with 0x100/0x200.
    const int defaultIndex = (request.style >> 8) & 0x3;
    // Style 0x104 is YesNo with its second button as default: 0x104 >> 8 is 1, which picks No. An
    // index past the last button, such as 2 with only two buttons, falls back to the first.
    box->setDefaultButton(buttons.value(defaultIndex, buttons.first()));
    box->setEscapeButton(buttons.at(set.results.indexOf(set.escape)));
    execModal(box);
    // The box went with its owner, and its buttons with it, so the pointers in the list must not
    // be used any more.
    if (!box)
        return set.escape;
    // Read before the box is deleted. When no button was clicked the lookup gives -1, and the
    // escape result is returned instead.
    const int clicked = buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton()));
    delete box.data();
    return clicked >= 0 ? set.results.at(clicked) : set.escape;
}

// The chosen local file in its Windows form; a name without one is refused
// with a message and counts as cancelled.
std::optional<QString> windowsFormOf(const QString& localPath, QWidget* parent)
{
    const platform::paths::Mapped mapped = platform::paths::toWindows(localPath);
    if (!mapped.ok()) {
        // The refusal goes through msgBox, so an installed handler is asked about it as well; the
        // empty title becomes the application's name.
        msgBox(mapped.error, msg::Critical, {}, parent);
        return std::nullopt;
    }
    return mapped.path;
}

// Runs a dialog made here until it is closed and reads its answer before it
// goes: no answer when it was not accepted, or went with its owner.
template <typename Dialog, typename Read>
auto acceptedAnswer(QPointer<Dialog>& dialog, Read read) -> std::optional<std::invoke_result_t<Read, Dialog&>>
{
    // The reference is to the caller's guarded pointer, which turns null if the dialog is deleted
    // during the nested event loop.
    const int result = execModal(dialog);
    if (!dialog)
        return std::nullopt;
    // The answer is a value of its own, taken before the delete. It is read from a rejected dialog
    // too and then thrown away, so the reader must cope with a dialog in which nothing was chosen.
    auto answer = read(*dialog);
    delete dialog.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return answer;
}

std::optional<QString> showFileDialog(const DialogRequest& request, QWidget* parent)
{
    const bool save = request.kind == DialogRequest::Kind::SaveFile;
    QPointer<QFileDialog> dialog = new QFileDialog(parent, request.title);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name to save under need not exist yet. When opening, only the FileMustExist flag insists
    // on an existing file.
    if (save)
        dialog->setFileMode(QFileDialog::AnyFile);
    else
        dialog->setFileMode(request.flags & CommonDialog::FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's option is the negative of the flag: without OverwritePrompt the confirmation is
    // switched off.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & CommonDialog::OverwritePrompt));

    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // The index counts from 1 and refers to the filters left after empty pairs were dropped.
        // With two filters, 2 selects filters.at(1), while 0 or 3 falls back to the first.
        const int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex : 1;
        dialog->selectNameFilter(filters.at(index - 1));
    }

    if (!request.fileName.isEmpty()) {
        // A name that maps to a local folder opens that folder, and one that maps to anything else
        // is offered as the file. A name that does not map is used only when it has no backslash
        // or colon; otherwise the dialog opens without a suggestion.
        const platform::paths::Mapped local = platform::paths::toLocal(request.fileName);
        if (local.ok()) {
            const QFileInfo info(local.path);
            if (info.isDir())
                dialog->setDirectory(local.path);
            else
                dialog->selectFile(local.path);
        } else if (!request.fileName.contains(QLatin1Char('\\')) && !request.fileName.contains(QLatin1Char(':'))) {
            dialog->selectFile(request.fileName);  // a bare name: offered in the current folder
        }
    }

    const std::optional<QStringList> chosen =
        acceptedAnswer(dialog, [](QFileDialog& shown) { return shown.selectedFiles(); });
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // Had the parent been deleted meanwhile, the dialog would have gone with it and there would be
    // no choice, so the parent still stands here when a refusal has to be shown.
    return windowsFormOf(chosen->first(), parent);
}

std::optional<QString> fileDialog(DialogRequest request, DialogRequest::Kind kind, QWidget* parent)
{
    // The kind comes first because shownTitle chooses the title by it. The request is this
    // function's own copy, so the caller's stays as it was.
    request.kind = kind;
    request.title = shownTitle(request);
    // Tested before the handler is asked, so that after endDialogs a handler is not called either.
    if (modalDialogs().ended)
        return std::nullopt;
    if (const auto answer = askHandler(request))
        return answer->text;
    return showFileDialog(request, parent);
}

}  // namespace

int execModal(QDialog* dialog)
{
    ModalDialogs& dialogs = modalDialogs();
    if (!dialog || dialogs.ended)
        return QDialog::Rejected;
    // exec() runs an event loop in which the dialog may be deleted; the guard tells afterwards
    // whether it still exists.
    QPointer<QDialog> guard(dialog);
    // A dialog opened from within another one's exec() is appended after it, which keeps the list
    // in nesting order.
    dialogs.running.append(guard);
    const int result = dialog->exec();
    // A dialog deleted meanwhile leaves a null entry; both go.
    dialogs.running.removeAll(guard);
    dialogs.running.removeAll(QPointer<QDialog>());
    // A dialog that was deleted counts as rejected, whatever exec() returned.
    return guard ? result : int(QDialog::Rejected);
}

void endDialogs()
{
    ModalDialogs& dialogs = modalDialogs();
    // Set before anything is closed: code that resumes when its dialog ends may ask the next
    // question, and that must be refused already.
    dialogs.ended = true;
    // Innermost first; each returns to its caller once the events of this
    // turn are done.
    const QList<QPointer<QDialog>> running = dialogs.running;
    // Walks a copy, since the list shrinks as the dialogs return. Each entry is tested when its
    // turn comes, because closing an inner dialog may have deleted an outer one.
    for (qsizetype i = running.size() - 1; i >= 0; --i)
        if (QDialog* dialog = running.at(i))
            dialog->done(QDialog::Rejected);
}

void resumeDialogs()
{
    modalDialogs().ended = false;
}

bool dialogsEnded()
{
    return modalDialogs().ended;
}

void setDialogHandler(DialogHandler handler) { installedHandler() = std::move(handler); }

QString applicationTitle() { return QCoreApplication::applicationName(); }

namespace {

// Shared by the waiting and the modeless box, so a handler sees the same request from both. The
// given title is stored first because shownTitle reads it from the request.
DialogRequest messageRequest(const QString& text, int style, const QString& title)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Message;
    request.title = title;
    request.title = shownTitle(request);
    request.text = text;
    request.style = style;
    return request;
}

}  // namespace

int msgBox(const QString& text, int style, const QString& title, QWidget* parent)
{
    const DialogRequest request = messageRequest(text, style, title);
    // The answer is what closing the box would give: No for YesNo, Abort for AbortRetryIgnore, OK
    // for a box with OK alone.
    if (modalDialogs().ended)
        return buttonsOf(style).escape;
    if (const auto answer = askHandler(request))
        return answer->button;
    return showMessageBox(request, parent);
}

void msgBoxModeless(const QString& text, int style, const QString& title, QWidget* parent)
{
    const DialogRequest request = messageRequest(text, style, title);
    if (modalDialogs().ended || askHandler(request))
        return;
    // No guard is needed, as the box is not touched after show(). It deletes itself on closing or
    // goes with its parent, and it is not entered in the running list, so endDialogs leaves it
    // alone.
    auto* box = new QMessageBox(iconOf(style), request.title, text, QMessageBox::NoButton, parent);
    const ButtonSet set = buttonsOf(style);
    QList<QPushButton*> buttons;
    for (int result : set.results)
        buttons.append(box->addButton(standardButton(result)));
    box->setDefaultButton(buttons.first());
    box->setEscapeButton(buttons.at(set.results.indexOf(set.escape)));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                QWidget* parent)
{
    DialogRequest request;
    request.kind = DialogRequest::Kind::Input;
    request.title = title;
    request.title = shownTitle(request);
    request.text = prompt;
    request.defaultText = defaultText;
    if (modalDialogs().ended)
        return std::nullopt;
    if (const auto answer = askHandler(request))
        return answer->text;
    QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setWindowTitle(request.title);
    dialog->setLabelText(request.text);
    dialog->setTextValue(request.defaultText);
    // Accepting an empty field gives an empty string, which is a value; only cancelling gives
    // none.
    return acceptedAnswer(dialog, [](QInputDialog& shown) { return shown.textValue(); });
}

std::optional<QString> openFileDialog(const DialogRequest& request, QWidget* parent)
{
    return fileDialog(request, DialogRequest::Kind::OpenFile, parent);
}

std::optional<QString> saveFileDialog(const DialogRequest& request, QWidget* parent)
{
    return fileDialog(request, DialogRequest::Kind::SaveFile, parent);
}

std::optional<QColor> colorDialog(const DialogRequest& request, QWidget* parent)
{
    DialogRequest r = request;
    r.kind = DialogRequest::Kind::Color;
    r.title = shownTitle(r);
    if (modalDialogs().ended)
        return std::nullopt;
    if (const auto answer = askHandler(r))
        return answer->color;
    // A request whose colour was never set holds an invalid QColor, and the dialog then starts at
    // white.
    QPointer<QColorDialog> dialog = new QColorDialog(r.color.isValid() ? r.color : QColor(Qt::white), parent);
    dialog->setWindowTitle(r.title);
    const std::optional<QColor> chosen =
        acceptedAnswer(dialog, [](QColorDialog& shown) { return shown.selectedColor(); });
    // An invalid colour counts as cancelled even if the dialog was accepted.
    if (!chosen || !chosen->isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QFont> fontDialog(const DialogRequest& request, QWidget* parent)
{
    DialogRequest r = request;
    r.kind = DialogRequest::Kind::Font;
    r.title = shownTitle(r);
    if (modalDialogs().ended)
        return std::nullopt;
    if (const auto answer = askHandler(r))
        return answer->font;
    QPointer<QFontDialog> dialog = new QFontDialog(r.font, parent);
    dialog->setWindowTitle(r.title);
    return acceptedAnswer(dialog, [](QFontDialog& shown) { return shown.selectedFont(); });
}

// Takes the parts two at a time. "Log files (*.log)|*.log;*.txt" becomes the description "Log
// files" with the patterns "*.log" and "*.txt", joined to "Log files (*.log *.txt)".
QStringList qtNameFilters(const QString& windowsFilter)
{
    // A trailing "(...)" of a description that lists wildcards is the
    // Windows habit of showing the patterns; Qt takes them from there, so it
    // is replaced by the real patterns.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*[*?][^()]*\\)\\s*$"));

    QStringList result;
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // With an odd number of parts the last description has no patterns; it gets "*" below.
        const QString patternText = i + 1 < parts.size() ? parts.at(i + 1) : QString();
        if (description.isEmpty() && patternText.trimmed().isEmpty())
            continue;  // an empty pair, as a trailing "|" leaves
        QStringList patterns;
        for (const QString& raw : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString pattern = raw.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
            // Tested after "*.*" has become "*", so "*.*;*" yields a single "*".
            if (!pattern.isEmpty() && !patterns.contains(pattern))
                patterns.append(pattern);
        }
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        // Only brackets with a wildcard inside are removed: "Data (old)" keeps its text. A
        // description made of nothing but "(*.log)" becomes empty, and then the patterns stand
        // alone as the filter.
        description.remove(shownPatterns);
        const QString joined = patterns.join(QLatin1Char(' '));
        result.append(description.isEmpty() ? joined : description + QStringLiteral(" (") + joined + QLatin1Char(')'));
    }
    return result;
}

}  // namespace platform::ui
