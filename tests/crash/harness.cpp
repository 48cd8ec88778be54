/*
 * Runs a crash test on a store in a temporary folder. It starts this same program as a driver that
 * posts to the store, waits for the driver to print "ready", kills it with SIGKILL after a random
 * delay, and then checks the store's books. Each kill is driven by a seed drawn from one harness
 * seed, so a whole session can be repeated. The driver's output goes through a pipe into
 * driver.log, and its lines are counted as actions or refusals. On the first fault, the folder is
 * kept and both seeds are printed.
 */
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "core/store/config.h"
#include "core/store/db.h"
#include "crash/crash.h"
#include "support/books.h"

namespace kova::crash {
namespace {

using Clock = std::chrono::steady_clock;

// Tallies for one driver run. The counts come from the driver's output lines.
struct Run {
    qint64 actions = 0, refusals = 0;
    QString early_exit;  // why the driver stopped before it was killed; empty when it was killed
};

// Reads what the driver says, appending it to the log, until `until` (or its end of output).
class DriverOutput {
public:
    // Borrows the read end of the pipe and the log; run_once closes the pipe and must keep the log
    // open for as long as this object is used.
    DriverOutput(int fd, QFile& log) : fd_(fd), log_(log) {}

    // False when the output ended first.
    bool read_until(Clock::time_point until, const std::function<bool()>& done = {}) {
        // With `done` given, this returns true as soon as `done()` holds. Without it, reading goes
        // on until the deadline.
        while (!(done && done())) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            // Reaching the deadline counts as "still running", not as end of output.
            if (left <= 0) return true;
            pollfd p{fd_, POLLIN, 0};
            // A timeout or a failed or interrupted poll loops back, so the deadline is checked
            // again.
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(fd_, buf, sizeof buf);
            // A read of zero bytes means every copy of the write end is closed, so the driver has
            // exited or died.
            if (n <= 0) return false;
            log_.write(buf, n);
            // Bytes are fed one at a time so that a line split across two reads is still joined.
            for (ssize_t i = 0; i < n; ++i) take(buf[i]);
        }
        return true;
    }
    bool ready() const { return ready_; }
    Run run;

private:
    // Classifies each finished line. "ready" only sets the flag, a line containing " refused " is
    // a refusal, and every other line, even an empty one, counts as an action. A last line without
    // a newline is never counted.
    void take(char c) {
        if (c != '\n') {
            line_ += c;
            return;
        }
        if (line_ == "ready") ready_ = true;
        else if (line_.contains(" refused ")) ++run.refusals;
        else ++run.actions;
        line_.clear();
    }
    int fd_;
    QFile& log_;
    QByteArray line_;
    bool ready_ = false;
};

// Turns a waitpid status into the fault text shown for a driver that stopped by itself.
QString exit_text(int status) {
    if (WIFEXITED(status)) return QString("the driver exited with status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return QString("the driver died of signal %1").arg(WTERMSIG(status));
    return "the driver stopped";
}

// Starts the driver as "run DIR SEED" with its stdout on a pipe. It returns an empty early_exit
// only when the driver was still running at the kill.
Run run_once(const QString& driver, const QString& dir, quint64 seed, int kill_after_ms, QFile& log) {
    int out[2];
    // A pipe failure comes back as an early exit, which the harness treats as a fault.
    if (pipe(out) != 0) return {0, 0, "no pipe"};
    const QByteArray exe = driver.toLocal8Bit(), folder = dir.toLocal8Bit(), seed_text = QByteArray::number(seed);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(exe.constData(), exe.constData(), "run", folder.constData(), seed_text.constData(), nullptr);
        // Reached only if execl fails; _exit leaves the forked copy without running the parent's
        // exit handlers.
        _exit(127);
    }
    // The parent drops its write end, so end of output shows once the driver's copy closes.
    close(out[1]);
    DriverOutput output(out[0], log);
    Run run;
    // Start-up under a sanitizer on a loaded machine can take seconds.
    bool alive = output.read_until(Clock::now() + std::chrono::seconds(60), [&] { return output.ready(); });
    // The kill delay starts counting from "ready", not from the fork.
    if (alive && output.ready())
        alive = output.read_until(Clock::now() + std::chrono::milliseconds(kill_after_ms));
    int status = 0;
    if (alive) {
        // The driver is killed wherever it is, possibly in the middle of a write, and is then
        // reaped.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        // Output still buffered in the pipe is drained, so lines written just before the kill are
        // logged and counted.
        output.read_until(Clock::now() + std::chrono::milliseconds(200));
        // Still running but never ready means the 60-second start-up wait ran out.
        if (!output.ready()) output.run.early_exit = "the driver was not ready within 60 s";
    } else {
        // Output ended before the kill: the driver stopped on its own, which is reported as a
        // fault.
        waitpid(pid, &status, 0);
        output.run.early_exit = exit_text(status);
    }
    close(out[0]);
    return output.run;
}

}  // namespace

// Returns 0 when every kill leaves the books good, and 1 on a setup failure or the first fault.
int run_harness(const QString& driver, int kills, quint64 seed, int max_ms) {
    QTemporaryDir tmp(QDir::tempPath() + "/kova-crash-XXXXXX");
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString dir = tmp.path();
    // A shop's own store (a ten-year benchmark shop, say) instead of a new one: its products keep
    // the stock they hold apart from their documents, so that is the baseline the books go by.
    const QString from = qEnvironmentVariable("KOVA_CRASH_STORE");
    if (!from.isEmpty()) {
        // HOME is set before the data folders are made and the store path is taken.
        qputenv("HOME", dir.toUtf8());
        ensure_data_dirs();
        if (!QFile::copy(from, get_db_path())) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return 1;
        }
        // The copy may carry the source's read-only mode, so owner read and write are set before
        // the store is opened.
        QFile(get_db_path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // This is the harness's own connection; each driver opens the same folder separately.
    open_store(dir);
    QFile log(dir + "/driver.log");
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(log.fileName()));
        return 1;
    }
    std::printf("crash test: %d kills, seed %llu, store %s\n", kills, static_cast<unsigned long long>(seed), qPrintable(dir));
    std::fflush(stdout);
    // Every driver seed and delay comes from this generator, so the harness seed alone repeats a
    // session.
    std::mt19937_64 rng(seed);
    // Only a copied store gets a baseline. A new store gets an empty one, so each product's
    // expected stock is what its documents moved.
    const test::StockBaseline nothing_before_documents = [&] {
        if (from.isEmpty()) return test::StockBaseline{};
        auto db = get_db();
        return test::stock_baseline(db);
    }();
    qint64 actions = 0, refusals = 0;
    for (int k = 1; k <= kills; ++k) {
        const quint64 run_seed = rng();
        // The delay is uniform over [0, max_ms], both ends included; 0 kills right after "ready".
        const int after = std::uniform_int_distribution<int>(0, max_ms)(rng);
        // The header is flushed before the driver starts so that its output lands below it.
        log.write(QString("== kill %1, seed %2, after %3 ms\n").arg(k).arg(run_seed).arg(after).toUtf8());
        log.flush();
        const Run run = run_once(driver, dir, run_seed, after, log);
        actions += run.actions;
        refusals += run.refusals;
        QStringList faults;
        if (!run.early_exit.isEmpty()) faults << run.early_exit;
        auto db = get_db();
        faults << test::check_books(db, &nothing_before_documents);
        if (!faults.isEmpty()) {
            // The folder is kept so the store and the log can be examined.
            tmp.setAutoRemove(false);
            std::printf("FAULT after kill %d (harness seed %llu, driver seed %llu); store and driver.log kept in %s\n",
                        k, static_cast<unsigned long long>(seed), static_cast<unsigned long long>(run_seed),
                        qPrintable(dir));
            for (const QString& f : faults) std::printf("  %s\n", qPrintable(f));
            return 1;
        }
        // Progress is printed every 50 kills and after the last one.
        if (k % 50 == 0 || k == kills) {
            std::printf("%d kills, %lld actions committed, books good\n", k, static_cast<long long>(actions));
            std::fflush(stdout);
        }
    }
    // Refusals are only reported; they never fail the session.
    if (refusals > 0) std::printf("note: the store refused %lld of the driver's actions (see driver.log)\n",
                                  static_cast<long long>(refusals));
    return 0;
}

}  // namespace kova::crash

// kova_crash_driver run DIR SEED          posts at random on the store in DIR until killed
// kova_crash_driver harness KILLS [SEED [MAX_MS]]
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // If run_driver returns, control falls through to the usage text and status 2, which the
    // harness reports as an early exit.
    if (args.size() == 4 && args[1] == "run") kova::crash::run_driver(args[2], args[3].toULongLong());
    if (args.size() >= 3 && args[1] == "harness") {
        // Without a seed argument, a random one is drawn; the first printed line shows it for
        // repeating the session.
        const quint64 seed = args.size() > 3 ? args[3].toULongLong() : std::random_device{}();
        const int max_ms = args.size() > 4 ? args[4].toInt() : 600;
        // The driver is this same executable, started again in run mode.
        return kova::crash::run_harness(QCoreApplication::applicationFilePath(), args[2].toInt(), seed, max_ms);
    }
    std::fprintf(stderr, "usage: %s run DIR SEED | harness KILLS [SEED [MAX_MS]]\n", argv[0]);
    return 2;
}
