#pragma once

#include <QList>
#include <functional>

#include "platform/core/process.h"

// Records every process a test's code starts through the process seam. Batch
// runs really start; programs, consoles and openers are only recorded (so a
// test never opens a browser or a terminal) unless startsReally() lets them.
class ProcessRecorder {
public:
    ProcessRecorder();
    ~ProcessRecorder();
    ProcessRecorder(const ProcessRecorder&) = delete;
    ProcessRecorder& operator=(const ProcessRecorder&) = delete;

    // Kinds that start for real besides batch runs.
    void startsReally(platform::process::Kind kind);
    // The result given for a request that is not really started (default: ok, pid 1).
    void answerWith(std::function<platform::process::Started(const platform::process::Request&)> answer);

    const QList<platform::process::Request>& requests() const { return requests_; }
    QList<platform::process::Request> requests(platform::process::Kind kind) const;

private:
    QList<platform::process::Request> requests_;
    QList<platform::process::Kind> real_{platform::process::Kind::Batch};
    std::function<platform::process::Started(const platform::process::Request&)> answer_;
};
