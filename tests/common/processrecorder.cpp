/*
 * Installs an interceptor that logs each request before deciding on it: no value lets the process
 * start for real, while a Started value is returned in its place.
 */
#include "common/processrecorder.h"

using platform::process::Kind;
using platform::process::Request;
using platform::process::Started;

ProcessRecorder::ProcessRecorder()
{
    platform::process::setInterceptor([this](const Request& request) -> std::optional<Started> {
        requests_.append(request);
        // Checked before answer_, so a custom answer is never asked about kinds that really start.
        if (real_.contains(request.kind))
            return std::nullopt;
        if (answer_)
            return answer_(request);
        return Started{true, 1, {}};
    });
}

ProcessRecorder::~ProcessRecorder()
{
    platform::process::setInterceptor(nullptr);
}

void ProcessRecorder::startsReally(Kind kind)
{
    real_.append(kind);
}

void ProcessRecorder::answerWith(std::function<Started(const Request&)> answer)
{
    // Replaces any earlier answer; an empty function brings back the default result.
    answer_ = std::move(answer);
}

QList<Request> ProcessRecorder::requests(Kind kind) const
{
    QList<Request> result;
    for (const Request& r : requests_)
        if (r.kind == kind)
            result.append(r);
    return result;
}
