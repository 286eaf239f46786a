#pragma once

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "pellicor/filters/core/launcher.h"
#include "platform/core/process.h"

// Holds every process start at the process seam until the test opens it, so
// that a test sees the filters' queues as they are while nothing starts:
// whatever the speed of the machine, what was asked for is queued, and one
// start of each launcher is under way. Once open, each start goes on as it
// would (Then::Start: really started, up to `really` of them) or is answered
// as started without a process (Then::Answer, and the starts beyond
// `really`). It keeps the first `kept` requests. Gone, it opens, and waits
// until no start is held.
class StartGate {
public:
    enum class Then { Start, Answer };
    static constexpr int KeptRequests = 64;

    explicit StartGate(Then then = Then::Start, int really = std::numeric_limits<int>::max(),
                       int kept = KeptRequests)
        : state_(std::make_shared<State>())
    {
        state_->then = then;
        state_->really = really;
        state_->kept = kept;
        platform::process::setInterceptor([state = state_](const platform::process::Request& request) {
            return state->pass(request);
        });
    }
    ~StartGate()
    {
        open();
        {
            std::unique_lock lock(state_->mutex);
            state_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state_->held == 0; });
        }
        platform::process::setInterceptor(nullptr);
    }
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    void open()
    {
        {
            const std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

    // Waits (the event loop running) until this many starts are held at once.
    bool waitHeld(int count, int ms = 60000) const
    {
        return QTest::qWaitFor([&] { return held() >= count; }, ms);
    }
    int held() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->held;
    }
    // Starts that reached the seam so far, held or gone on.
    int entered() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->entered;
    }
    // The first requests that reached the seam (at most `kept`), in order.
    QList<platform::process::Request> requests() const
    {
        const std::lock_guard lock(state_->mutex);
        return state_->requests;
    }

    // Waits (the event loop running) until no start that the launchers of the
    // program were asked for is queued or under way.
    static bool waitUntilAllStarted(int ms = 60000)
    {
        return QTest::qWaitFor([] { return pellicor::filters::CommandLauncher::unstarted() == 0; }, ms);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Then then = Then::Start;
        int really = 0;
        int kept = KeptRequests;
        bool open = false;
        int held = 0;
        int entered = 0;
        QList<platform::process::Request> requests;

        std::optional<platform::process::Started> pass(const platform::process::Request& request)
        {
            std::unique_lock lock(mutex);
            ++entered;
            if (requests.size() < kept)
                requests.append(request);
            ++held;
            changed.notify_all();
            // Not for ever: a test that failed before opening it ends all the same.
            changed.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
            --held;
            changed.notify_all();
            if (then == Then::Answer || entered > really)
                return platform::process::Started{true, 1000 + entered, {}};
            return std::nullopt;
        }
    };
    std::shared_ptr<State> state_;
};
