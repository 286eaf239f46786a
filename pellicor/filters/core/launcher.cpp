#include "pellicor/filters/core/launcher.h"

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pellicor/filters/core/filtercommand.h"
#include "platform/core/commandline.h"

namespace pellicor::filters {

namespace {

std::atomic<bool> programEnding{false};
// How often the program was told to end: a start asked for before the last
// time is never made.
std::atomic<quint64> endings{0};
std::atomic<qint64> unstartedCount{0};
std::atomic<qint64> bytesQueued{0};
std::atomic<qint64> queueBound{CommandLauncher::QueueBound};

// What one queued run of starts takes apart from its line: the run itself,
// the outcome the window keeps for it, and their allocations.
constexpr qint64 RunCost = 256;

// The bytes a line takes while it waits.
qint64 lineCost(const QString& line)
{
    return line.isEmpty() ? 0 : qint64(line.size()) * qint64(sizeof(QChar)) + 32;
}

}  // namespace

struct CommandLauncher::Queue {
    // Starts of one command with one line, asked for in one call.
    struct Run {
        std::shared_ptr<const FilterCommand> command;
        QString line;
        qint64 times = 0;
        quint64 serial = 0;   // the launcher's number of the call, handed back with each outcome
        quint64 ending = 0;   // `endings` when it was asked for
        qint64 bytes = 0;     // what it counts in bytesQueued
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Run> runs;
    CommandLauncher* receiver = nullptr;  // while the launcher lives
    bool closing = false;                 // no more runs come: the thread ends once the queue is empty
    bool done = false;                    // the thread has left its loop

    // Drops what waits (under mutex).
    void drop()
    {
        for (const Run& run : runs) {
            unstartedCount -= run.times;
            bytesQueued -= run.bytes;
        }
        runs.clear();
    }

    void work()
    {
        for (;;) {
            Run run;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return !runs.empty() || closing; });
                if (runs.empty()) {
                    done = true;
                    return;
                }
                run = std::move(runs.front());
                runs.pop_front();
                bytesQueued -= run.bytes;
            }
            // Built once for all the starts of the run, and only now.
            const QStringList words =
                run.command->subCharacters.isEmpty()
                    ? run.command->words
                    : filterCommand(run.command->words, run.command->subCharacters, run.line);
            run.line = QString();
            qint64 made = 0;
            for (; made < run.times && run.ending == endings.load(); ++made) {
                const platform::process::Started started = platform::process::startCommand(words);
                --unstartedCount;
                // Handed back through the event loop of the launcher's thread;
                // events still queued when the launcher goes are dropped with it.
                const std::lock_guard lock(mutex);
                if (CommandLauncher* target = receiver)
                    QMetaObject::invokeMethod(
                        target, [target, started, serial = run.serial] { target->handBack(serial, started); },
                        Qt::QueuedConnection);
            }
            unstartedCount -= run.times - made;  // the program is ending: not made
        }
    }
};

namespace {

// The threads of the launchers, also of those that are gone and still start
// what they were asked for. They are joined when the program ends (with the
// application object, or at the latest at exit), never while a window closes.
class Workers {
public:
    static Workers& instance()
    {
        static Workers workers;
        return workers;
    }

    void add(const std::shared_ptr<CommandLauncher::Queue>& queue)
    {
        const std::lock_guard lock(mutex_);
        // Threads that have left their loop end at once: joined here.
        for (auto it = workers_.begin(); it != workers_.end();) {
            bool done = false;
            {
                const std::lock_guard queueLock(it->queue->mutex);
                done = it->queue->done;
            }
            if (done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
        workers_.push_back(Worker{queue, std::thread([queue] { queue->work(); })});
    }

    // Drops every queue's runs and wakes its thread.
    void dropAll()
    {
        const std::lock_guard lock(mutex_);
        for (Worker& worker : workers_) {
            const std::lock_guard queueLock(worker.queue->mutex);
            worker.queue->drop();
            worker.queue->wake.notify_all();
        }
    }

    // The program ends: nothing more starts, and every thread is joined once
    // the start it has under way is over.
    void finish()
    {
        programEnding.store(true);
        ++endings;
        std::vector<Worker> ending;
        {
            const std::lock_guard lock(mutex_);
            ending.swap(workers_);
        }
        for (Worker& worker : ending) {
            {
                const std::lock_guard queueLock(worker.queue->mutex);
                worker.queue->drop();
                worker.queue->closing = true;
            }
            worker.queue->wake.notify_all();
        }
        for (Worker& worker : ending)
            worker.thread.join();
    }

private:
    Workers() { qAddPostRoutine([] { Workers::instance().finish(); }); }
    ~Workers() { finish(); }

    struct Worker {
        std::shared_ptr<CommandLauncher::Queue> queue;
        std::thread thread;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

}  // namespace

void CommandLauncher::endAll()
{
    programEnding.store(true);
    ++endings;
    Workers::instance().dropAll();
}

void CommandLauncher::resumeAll()
{
    programEnding.store(false);
}

bool CommandLauncher::ending()
{
    return programEnding.load();
}

qint64 CommandLauncher::unstarted()
{
    return unstartedCount.load();
}

qint64 CommandLauncher::queuedBytes()
{
    return bytesQueued.load();
}

void CommandLauncher::setQueueBound(qint64 bytes)
{
    queueBound.store(bytes);
}

CommandLauncher::CommandLauncher(QObject* parent) : QObject(parent), queue_(std::make_shared<Queue>())
{
    queue_->receiver = this;
}

CommandLauncher::~CommandLauncher()
{
    // The thread goes on with what was asked for, on its own.
    {
        const std::lock_guard lock(queue_->mutex);
        queue_->receiver = nullptr;
        queue_->closing = true;
    }
    queue_->wake.notify_all();
}

void CommandLauncher::launch(const std::shared_ptr<const FilterCommand>& command, const QString& line, qint64 times,
                             Outcome outcome)
{
    launch(command, line, times, std::make_shared<const Outcome>(std::move(outcome)));
}

void CommandLauncher::launch(const std::shared_ptr<const FilterCommand>& command, const QString& line, qint64 times,
                             std::shared_ptr<const Outcome> outcome)
{
    if (ending() || !command || times <= 0)
        return;
    bool first = false;
    quint64 serial = 0;
    {
        const std::lock_guard lock(queue_->mutex);
        // Runs of one line one after the other hold it once.
        const bool shared = !queue_->runs.empty() && queue_->runs.back().line.constData() == line.constData() &&
                            queue_->runs.back().line.size() == line.size();
        const qint64 bytes = RunCost + (shared ? 0 : lineCost(line));
        serial = ++serial_;
        queue_->runs.push_back(Queue::Run{command, line, times, serial, endings.load(), bytes});
        bytesQueued += bytes;
        unstartedCount += times;
        first = !started_;
        started_ = true;
    }
    if (first)
        Workers::instance().add(queue_);
    expected_.push_back(Expected{std::move(outcome), serial, times});
    pending_ += times;
    queue_->wake.notify_one();
}

void CommandLauncher::launch(const QStringList& words, Outcome outcome)
{
    launch(std::make_shared<const FilterCommand>(FilterCommand{words, {}}), QString(), 1, std::move(outcome));
}

bool CommandLauncher::full() const
{
    if (bytesQueued.load() < queueBound.load())
        return false;
    const std::lock_guard lock(queue_->mutex);
    return !queue_->runs.empty();
}

void CommandLauncher::handBack(quint64 serial, const platform::process::Started& started)
{
    // Runs asked for before this one that hand back nothing more were
    // dropped when the program was told to end.
    while (!expected_.empty() && expected_.front().serial < serial) {
        pending_ -= expected_.front().left;
        expected_.pop_front();
    }
    if (expected_.empty() || expected_.front().serial != serial)
        return;
    const std::shared_ptr<const Outcome> outcome = expected_.front().outcome;
    if (--expected_.front().left == 0)
        expected_.pop_front();
    --pending_;
    if (outcome && *outcome)
        (*outcome)(started);
}

}  // namespace pellicor::filters
