#include "pellicor/filters/core/launcher.h"

#include <atomic>

#include "platform/core/commandline.h"

namespace pellicor::filters {

namespace {

std::atomic<bool> programEnding{false};

}  // namespace

void CommandLauncher::endAll()
{
    programEnding.store(true);
}

void CommandLauncher::resumeAll()
{
    programEnding.store(false);
}

bool CommandLauncher::ending()
{
    return programEnding.load();
}

CommandLauncher::CommandLauncher(QObject* parent) : QObject(parent) {}

CommandLauncher::~CommandLauncher()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CommandLauncher::launch(const QStringList& words, Outcome outcome)
{
    if (ending())
        return;
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(Job{words, std::move(outcome)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    ++pending_;
    wake_.notify_one();
}

qsizetype CommandLauncher::pending() const
{
    return pending_;
}

void CommandLauncher::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (ending())
                jobs_.clear();  // what is still queued is not started
            if (jobs_.empty())
                return;  // stopping, and everything asked for has been started
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        platform::process::Started started = platform::process::startCommand(job.words);
        // Handed back through the event loop of the launcher's thread; events
        // still queued when the launcher is destroyed are dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, outcome = std::move(job.outcome), started = std::move(started)] {
                --pending_;
                if (outcome)
                    outcome(started);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace pellicor::filters
