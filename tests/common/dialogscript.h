#pragma once

#include "common/qtprint.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <optional>

#include "platform/ui/dialogs.h"

// Answers the dialogs a test expects, in order, through the dialog seam. A
// dialog that the test did not expect, or that does not match the next
// expectation, fails the test with its text; expectations left unanswered
// fail it when the script ends.
class DialogScript {
public:
    using Kind = platform::ui::DialogRequest::Kind;

    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // A message box whose text contains textPart (and whose title equals
    // title, when given; style too when not -1), answered with button.
    DialogScript& message(const QString& textPart, int button = platform::ui::msg::OK,
                          const std::optional<QString>& title = std::nullopt, int style = -1);
    // Input and file dialogs: answer is the text entered or chosen, no value to cancel.
    DialogScript& input(const QString& promptPart, const std::optional<QString>& answer);
    DialogScript& openFile(const QString& titlePart, const std::optional<QString>& answer);
    DialogScript& saveFile(const QString& titlePart, const std::optional<QString>& answer);
    DialogScript& color(const QString& titlePart, const std::optional<QColor>& answer);
    DialogScript& font(const QString& titlePart, const std::optional<QFont>& answer);

    // Everything asked so far, answered or not.
    const QList<platform::ui::DialogRequest>& asked() const { return asked_; }
    int pending() const { return static_cast<int>(expected_.size()); }

private:
    struct Expected {
        Kind kind;
        QString part;
        std::optional<QString> title;
        int style = -1;
        platform::ui::DialogAnswer answer;
    };
    platform::ui::DialogAnswer answer(const platform::ui::DialogRequest& request);

    QList<Expected> expected_;
    QList<platform::ui::DialogRequest> asked_;
};
