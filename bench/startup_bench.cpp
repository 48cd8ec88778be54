#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/resource.h>

#include "big_shop.h"
#include "core/store/backup.h"
#include "core/store/config.h"
#include "goals.h"
#include "startup_probe.h"
#include "ui/shell/app.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/startup.h"

// Start-up to the login dialog, login to the main window and the peak memory of a session, each
// in a fresh process on a copy of the big shop (see startup_probe.h).

namespace kova::bench {
namespace {

qint64 now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say(const char* what, long long value) {
    std::printf("%s %lld\n", what, value);
    std::fflush(stdout);
}

// The peak resident set of this program since it started. Not getrusage's ru_maxrss: Linux carries
// that over from the forked copy of the parent, so a child of a benchmark run that had grown to
// 700 MB reported 700 MB whatever it used itself.
long long own_peak_kb() {
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
        std::fclose(f);
        if (kb >= 0) return kb;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void finish() {
    say("peak_kb", own_peak_kb());
    std::_Exit(0);  // the measurement is over; nothing after it is measured or needed
}

const QStringList BUSIEST_PAGES = {"sanpham", "inventory", "ban", "nhap", "debt", "cashbook", "dashboard"};
const QStringList MAIN_PAGES = {"dashboard", "sanpham",  "khachhang",      "nhap",    "ban",     "inventory",
                                "returns",   "quotation", "debt",          "cashbook", "reconciliation", "thongke"};
const QStringList SETTINGS_PAGES = {"ncc",        "employees", "users",  "customer_types", "categories",
                                    "shopinfo",   "backup",    "guide",  "capnhat"};

class Probe : public QObject {
public:
    explicit Probe(QString mode) : mode_(std::move(mode)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        // The start-up warning (the big shop has products out of stock) would wait for a click.
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            QTimer::singleShot(0, box, &QMessageBox::accept);
            return false;
        }
        if (auto* login = qobject_cast<kova::ui::LoginDialog*>(watched)) {
            say("login_shown", now_ns());
            if (mode_ == "startup") finish();
            QTimer::singleShot(0, login, [this, login] {
                if (mode_ == "locate") say_place("login_button", login->login_button(), login);
                login->user_field()->setText(QStringLiteral("admin"));
                login->password_field()->setText(QString::fromLatin1(BIG_SHOP_PASSWORD));
                say("enter", now_ns());
                login->login_button()->click();
            });
        } else if (auto* app = qobject_cast<kova::ui::App*>(watched)) {
            say("main_shown", now_ns());
            if (mode_ == "locate") {
                // After the window has taken its size on the screen.
                QTimer::singleShot(200, app, [this, app] {
                    for (auto* item : app->findChildren<kova::ui::SidebarItem*>())
                        if (item->key() == QStringLiteral("ban")) say_place("sidebar_ban", item, app);
                    app->navigate_to(QStringLiteral("ban"));
                    QCoreApplication::processEvents();
                    for (auto* b : app->findChildren<QPushButton*>())
                        if (b->isVisible() && b->text() == QStringLiteral("➕ Thêm Đơn Bán")) say_place("sales_button", b, app);
                    finish();
                });
                return false;
            }
            if (mode_ == "memory") {
                for (const QString& key : BUSIEST_PAGES) {
                    app->navigate_to(key);
                    QCoreApplication::processEvents();
                }
            } else if (mode_ == "every_page") {
                for (const QString& key : MAIN_PAGES) {
                    app->navigate_to(key);
                    QCoreApplication::processEvents();
                }
                for (const QString& key : SETTINGS_PAGES) {
                    app->on_settings_sub_click(key);
                    QCoreApplication::processEvents();
                }
            }
            finish();
        }
        return false;
    }

private:
    // The centre of `w` in the coordinates of its window.
    static void say_place(const char* what, QWidget* w, QWidget* window) {
        const QPoint p = w->mapTo(window, w->rect().center());
        std::printf("%s %d %d\n", what, p.x(), p.y());
        std::fflush(stdout);
    }

    QString mode_;
};

struct ChildRun {
    qint64 started = 0;
    std::map<QString, qint64> marks;
    QString error;
};

// Runs kova_bench as a child in `mode` on the store under `home`.
ChildRun run_child(const QString& mode, const QString& home) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    run.started = now_ns();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(CHILD_FLAG), mode});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        run.error = QStringLiteral("the child did not finish");
        return run;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) run.marks[QString::fromLatin1(parts[0])] = parts[1].toLongLong();
    }
    if (!run.marks.count(QStringLiteral("peak_kb")))
        run.error = QStringLiteral("the child stopped before the end (exit code %1)").arg(child.exitCode());
    return run;
}

// A copy of the big shop whose day's backup is already taken, as at every start but the first of
// a day.
struct StartShop {
    ShopCopy copy;
    explicit StartShop(int extra_products = 0) : copy(extra_products) {
        run_child(QStringLiteral("startup"), copy.home.path());
    }
};

// The start of a new day: no copy of the store taken yet (and no scratch file of a copy a child
// left half-made when it ended at the login).
void forget_todays_backup(const QString& home) {
    UseHome use(home);
    QDir dir(kova::backup_dir());
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(f);
}

// Times from `from` (or the child's start) to `to`, one child per iteration; with `first_of_day`,
// each start takes the day's first copy of the store.
void time_child(benchmark::State& state, const char* mode, const char* from, const char* to,
                bool first_of_day = false) {
    StartShop& shop = for_this_era<StartShop>();
    for (auto _ : state) {
        if (first_of_day) forget_todays_backup(shop.copy.home.path());
        const ChildRun r = run_child(QString::fromLatin1(mode), shop.copy.home.path());
        if (!r.error.isEmpty()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        const qint64 begin = from ? r.marks.at(QString::fromLatin1(from)) : r.started;
        state.SetIterationTime(double(r.marks.at(QString::fromLatin1(to)) - begin) / 1e9);
    }
}

void BM_StartupToLogin(benchmark::State& state) {
    time_child(state, "startup", nullptr, "login_shown");
    set_goal_ms(state, 500);
}
BENCHMARK(BM_StartupToLogin)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoginToMainWindow(benchmark::State& state) {
    time_child(state, "login", "enter", "main_shown");
    set_goal_ms(state, 400);
}
BENCHMARK(BM_LoginToMainWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same on the day's first start, whose copy of the store goes on in the background.
void BM_StartupToLoginFirstOfDay(benchmark::State& state) {
    time_child(state, "startup", nullptr, "login_shown", true);
    set_goal_ms(state, 500);
}
BENCHMARK(BM_StartupToLoginFirstOfDay)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoginToMainWindowFirstOfDay(benchmark::State& state) {
    time_child(state, "login", "enter", "main_shown", true);
    set_goal_ms(state, 400);
}
BENCHMARK(BM_LoginToMainWindowFirstOfDay)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The day's copy itself, taken in steps in the background as at a day's first start (a yardstick:
// nothing waits for it).
void BM_DailyBackupInBackground(benchmark::State& state) {
    StartShop& shop = for_this_era<StartShop>();
    UseHome use(shop.copy.home.path());
    for (auto _ : state) {
        state.PauseTiming();
        forget_todays_backup(shop.copy.home.path());
        state.ResumeTiming();
        kova::BackgroundBackup daily;
        if (!daily.wait()) {
            state.SkipWithError("the copy was not taken");
            return;
        }
    }
}
BENCHMARK(BM_DailyBackupInBackground)->Iterations(1)->Unit(benchmark::kMillisecond);

// The peak memory of a child session in `mode` on the shop, against `goal_mb`.
void peak_memory(benchmark::State& state, const StartShop& shop, const char* mode, double goal_mb) {
    double peak_kb = 0;
    for (auto _ : state) {
        const ChildRun r = run_child(QString::fromLatin1(mode), shop.copy.home.path());
        if (!r.error.isEmpty()) {
            state.SkipWithError(r.error.toStdString().c_str());
            return;
        }
        peak_kb = std::max(peak_kb, double(r.marks.at(QStringLiteral("peak_kb"))));
    }
    set_goal_mb(state, peak_kb / 1024, goal_mb);
}

// A session on 100,000 products: log in, then the product list, stock, both invoice lists, debts,
// cash book and dashboard.
void BM_PeakMemory100kProducts(benchmark::State& state) { peak_memory(state, StartShop(80000), "memory", 250); }
BENCHMARK(BM_PeakMemory100kProducts)->Iterations(1)->Unit(benchmark::kMillisecond);

// A session that logs in and visits every page.
void BM_PeakMemoryEveryPage(benchmark::State& state) {
    peak_memory(state, for_this_era<StartShop>(), "every_page", 300);
}
BENCHMARK(BM_PeakMemoryEveryPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int run_child_probe(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA"));
    Probe probe(QString::fromLocal8Bit(argv[2]));
    app.installEventFilter(&probe);
    return kova::ui::run_application();
}

}  // namespace kova::bench
