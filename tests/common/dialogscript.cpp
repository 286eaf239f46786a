/*
 * Keeps a queue of expected dialogs and answers real requests from it. The chained builder calls
 * append expectations in the order the dialogs must appear; the installed handler passes each
 * request to answer(), which takes the front entry, compares it and returns its prepared answer.
 * Mismatches are reported as non-fatal test failures, so the code under test runs on with a
 * default answer.
 */
#include "common/dialogscript.h"

#include <gtest/gtest.h>

using platform::ui::DialogAnswer;
using platform::ui::DialogRequest;

namespace {
const char* kindName(DialogRequest::Kind kind)
{
    switch (kind) {
    case DialogRequest::Kind::Message: return "message box";
    case DialogRequest::Kind::Input: return "input box";
    case DialogRequest::Kind::OpenFile: return "open dialog";
    case DialogRequest::Kind::SaveFile: return "save dialog";
    case DialogRequest::Kind::Color: return "colour dialog";
    case DialogRequest::Kind::Font: return "font dialog";
    }
    // Reached only by a value outside the cases above; the switch has no default label, so a
    // compiler can warn about an unhandled Kind.
    return "dialog";
}
}  // namespace

DialogScript::DialogScript()
{
    // The handler captures this, so the script must stay at its address while installed; the
    // deleted copy operations keep to that.
    platform::ui::setDialogHandler([this](const DialogRequest& request) { return answer(request); });
}

DialogScript::~DialogScript()
{
    // The handler goes before the members it uses are destroyed. No earlier handler is put back,
    // so scripts should not be nested.
    platform::ui::setDialogHandler(nullptr);
    for (const Expected& e : expected_)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " was not shown: \"" << e.part.toStdString() << "\"";
}

DialogScript& DialogScript::message(const QString& textPart, int button, const std::optional<QString>& title, int style)
{
    // The title is compared only when given, and a style of -1 accepts any style.
    Expected e{Kind::Message, textPart, title, style, {}};
    e.answer.button = button;
    expected_.append(e);
    return *this;
}

DialogScript& DialogScript::input(const QString& promptPart, const std::optional<QString>& answer)
{
    Expected e{Kind::Input, promptPart, std::nullopt, -1, {}};
    e.answer.text = answer;
    // The button follows from the answer: a text, even an empty one, means OK, and no value means
    // Cancel.
    e.answer.button = answer ? platform::ui::msg::OK : platform::ui::msg::Cancel;
    expected_.append(e);
    return *this;
}

DialogScript& DialogScript::openFile(const QString& titlePart, const std::optional<QString>& answer)
{
    // For a file dialog only the text is set; the button keeps the default of DialogAnswer.
    Expected e{Kind::OpenFile, titlePart, std::nullopt, -1, {}};
    e.answer.text = answer;
    expected_.append(e);
    return *this;
}

DialogScript& DialogScript::saveFile(const QString& titlePart, const std::optional<QString>& answer)
{
    Expected e{Kind::SaveFile, titlePart, std::nullopt, -1, {}};
    e.answer.text = answer;
    expected_.append(e);
    return *this;
}

DialogScript& DialogScript::color(const QString& titlePart, const std::optional<QColor>& answer)
{
    Expected e{Kind::Color, titlePart, std::nullopt, -1, {}};
    e.answer.color = answer;
    expected_.append(e);
    return *this;
}

DialogScript& DialogScript::font(const QString& titlePart, const std::optional<QFont>& answer)
{
    Expected e{Kind::Font, titlePart, std::nullopt, -1, {}};
    e.answer.font = answer;
    expected_.append(e);
    return *this;
}

DialogAnswer DialogScript::answer(const DialogRequest& request)
{
    // Recorded before any check, so asked() also holds the unexpected and mismatched requests.
    asked_.append(request);
    // Message and input boxes are matched by their text, the other kinds by their title.
    const QString shown = request.kind == Kind::Message || request.kind == Kind::Input ? request.text : request.title;
    if (expected_.isEmpty()) {
        ADD_FAILURE() << "unexpected " << kindName(request.kind) << " \"" << request.title.toStdString()
                      << "\": " << shown.toStdString();
        return {};
    }
    // The entry is used up even when it does not match, so the next dialog is compared with the
    // next expectation.
    const Expected e = expected_.takeFirst();
    // An empty part is contained in every text, so it checks the kind alone.
    bool matches = e.kind == request.kind && shown.contains(e.part);
    if (e.title && *e.title != request.title)
        matches = false;
    if (e.style != -1 && e.style != request.style)
        matches = false;
    if (!matches) {
        ADD_FAILURE() << "expected " << kindName(e.kind) << " with \"" << e.part.toStdString() << "\""
                      << (e.title ? " titled \"" + e.title->toStdString() + "\"" : std::string())
                      << (e.style != -1 ? " style " + std::to_string(e.style) : std::string()) << ", but got "
                      << kindName(request.kind) << " \"" << request.title.toStdString() << "\" style "
                      << request.style << ": " << shown.toStdString();
        return {};
    }
    return e.answer;
}
