#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <algorithm>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "big_shop.h"
#include "goals.h"
#include "startup_probe.h"

// The login and the sales dialog as the cashier meets them: the real program (the `kova` built
// beside this benchmark, or KOVA_BINARY) in a fresh process on a virtual X display of its own
// (Xvfb; KOVA_BENCH_DISPLAY=N takes display :N instead of the first free one), driven by real
// mouse and key events (XTest). Times run from the click to the first paint of the window it
// opens, read from the X server's damage events on the screen: from "🔓 Đăng nhập" to the main
// window, from "➕ Thêm Đơn Bán" to the sales dialog the first time in the process and the second.

#ifndef KOVA_BINARY_PATH
#define KOVA_BINARY_PATH ""
#endif

namespace kova::bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct ScreenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A top-level window the X server mapped, and where.
struct Mapped {
    xcb_window_t window = 0;
    QRect rect;
};

// A virtual display, and this benchmark's connection to it: it sees every window appear
// (substructure of the root) and every change of the screen's pixels (damage on the root).
class Screen {
public:
    Screen() {
        start_server();
        for (int tries = 0; !conn_ && tries < 100; ++tries) {
            xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
            if (!xcb_connection_has_error(c)) conn_ = c;
            else {
                xcb_disconnect(c);
                usleep(50000);
            }
        }
        if (!conn_) throw ScreenError("cannot connect to Xvfb on " + display_.toStdString());
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(conn_, &xcb_test_id);
        if (!damage || !damage->present || !xtest || !xtest->present)
            throw ScreenError("the X server lacks the DAMAGE or XTEST extension");
        damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(conn_, xcb_damage_query_version(conn_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(conn_, xcb_generate_id(conn_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        load_keymap();
        sync();
    }
    ~Screen() {
        if (conn_) xcb_disconnect(conn_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    const QString& display() const { return display_; }

    // The next top-level window mapped from now on (menus and tool tips aside).
    Mapped wait_map(milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const Event e = next(deadline, "a window to open");
            if (e.mapped) return *e.mapped;
        }
    }
    // When the screen is next drawn on inside `rect`.
    Clock::time_point wait_paint(const QRect& rect, milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            const Event e = next(deadline, "a window to be painted");
            if (e.damage.intersects(rect)) return e.at;
        }
    }
    // Waits until nothing has been drawn for `quiet` (at most `limit`): the program has finished
    // what the last step set off.
    void settle(milliseconds quiet, milliseconds limit = milliseconds(10000)) {
        const auto deadline = Clock::now() + limit;
        auto calm_until = Clock::now() + quiet;
        while (Clock::now() < calm_until) {
            if (Clock::now() > deadline) throw ScreenError("the screen did not come to rest");
            const std::optional<Event> e = poll_event(std::min(calm_until, deadline));
            if (e && !e->damage.isEmpty()) calm_until = Clock::now() + quiet;
        }
    }

    // A left click at `at` on the screen; returns the moment the button is released.
    Clock::time_point click(QPoint at) {
        fake(XCB_MOTION_NOTIFY, 0, at);
        fake(XCB_BUTTON_PRESS, 1, at);
        sync();
        const auto released = Clock::now();
        fake(XCB_BUTTON_RELEASE, 1, at);
        xcb_flush(conn_);
        return released;
    }
    // What the close button of a window's title bar does: the window manager asks the program to
    // close the window (there is no window manager here).
    void close(xcb_window_t window) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_DELETE_WINDOW");
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(conn_, false, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        sync();
    }
    void key(xcb_keysym_t sym) {
        const auto it = keycodes_.find(sym);
        if (it == keycodes_.end()) throw ScreenError("no key for keysym " + std::to_string(sym));
        fake(XCB_KEY_PRESS, it->second, {});
        fake(XCB_KEY_RELEASE, it->second, {});
        sync();
    }
    // Lower-case letters, digits and '-'.
    void type(const char* text) {
        for (const char* c = text; *c; ++c) key(*c == '-' ? XK_minus : xcb_keysym_t(*c));
    }

private:
    struct Event {
        Clock::time_point at;
        std::optional<Mapped> mapped;
        QRect damage;
    };

    void start_server() {
        const QByteArray fixed = qgetenv("KOVA_BENCH_DISPLAY");
        int fds[2];
        if (fixed.isEmpty() && pipe(fds) != 0) throw ScreenError("pipe failed");
        server_ = fork();
        if (server_ < 0) throw ScreenError("fork failed");
        if (server_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
            std::string where = fixed.isEmpty() ? std::to_string(fds[1]) : ":" + fixed.toStdString();
            if (fixed.isEmpty()) close(fds[0]);
            const char* screen_arg = "1366x768x24";
            if (fixed.isEmpty())
                execlp("Xvfb", "Xvfb", "-displayfd", where.c_str(), "-screen", "0", screen_arg, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", where.c_str(), "-screen", "0", screen_arg, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!fixed.isEmpty()) {
            display_ = ":" + QString::fromLatin1(fixed);
            return;
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw ScreenError("Xvfb did not start (is the package xvfb installed?)");
        display_ = ":" + QString::fromStdString(number);
    }

    void load_keymap() {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map =
            xcb_get_keyboard_mapping_reply(conn_, xcb_get_keyboard_mapping(conn_, first, count), nullptr);
        if (!map) throw ScreenError("no keyboard mapping");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count; ++k) {
            // The unshifted symbol of each key is enough for what is typed here.
            const xcb_keysym_t sym = syms[k * map->keysyms_per_keycode];
            if (sym && !keycodes_.count(sym)) keycodes_[sym] = xcb_keycode_t(first + k);
        }
        free(map);
    }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name), nullptr);
        if (!r) throw ScreenError(std::string("no atom ") + name);
        const xcb_atom_t a = r->atom;
        free(r);
        return a;
    }
    void fake(uint8_t type, uint8_t detail, QPoint at) {
        xcb_test_fake_input(conn_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                            int16_t(at.x()), int16_t(at.y()), 0);
    }
    // A round trip: everything sent before has been carried out by the server.
    void sync() { free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    Event next(Clock::time_point deadline, const char* waiting_for) {
        for (;;) {
            if (Clock::now() > deadline) throw ScreenError(std::string("timed out waiting for ") + waiting_for);
            if (std::optional<Event> e = poll_event(deadline)) return *e;
        }
    }
    // The next event of interest, or nothing when `deadline` passes first.
    std::optional<Event> poll_event(Clock::time_point deadline) {
        for (;;) {
            xcb_generic_event_t* raw = xcb_poll_for_event(conn_);
            if (!raw) {
                if (xcb_connection_has_error(conn_)) throw ScreenError("lost the connection to Xvfb");
                const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return std::nullopt;
                pollfd pfd{xcb_get_file_descriptor(conn_), POLLIN, 0};
                ::poll(&pfd, 1, int(left));
                continue;
            }
            Event e{Clock::now(), {}, {}};
            const uint8_t type = raw->response_type & 0x7f;
            if (type == damage_event_) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(raw);
                e.damage = QRect(d->area.x, d->area.y, d->area.width, d->area.height);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(raw);
                if (!m->override_redirect) e.mapped = Mapped{m->window, geometry(m->window)};
            }
            free(raw);
            if (e.mapped || !e.damage.isEmpty()) return e;
        }
    }
    QRect geometry(xcb_window_t w) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
        if (!g) return {};
        const QRect r(g->x, g->y, g->width, g->height);
        free(g);
        return r;
    }

    pid_t server_ = -1;
    QString display_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damage_event_ = 0;
    std::map<xcb_keysym_t, xcb_keycode_t> keycodes_;
};

// Where the buttons are, as the program lays them out on this display: a child run of this
// benchmark program (startup_probe.h, mode "locate") says so.
struct Places {
    QPoint login_button;               // in the login dialog
    QPoint sidebar_ban, sales_button;  // in the main window
};

QProcessEnvironment display_env(const QString& home, const Screen& screen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("DISPLAY"), screen.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

Places locate(const QString& home, const Screen& screen) {
    QProcess child;
    child.setProcessEnvironment(display_env(home, screen));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(CHILD_FLAG), QStringLiteral("locate")});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        throw ScreenError("the locating run did not finish");
    }
    std::map<QString, QPoint> said;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3) said[QString::fromLatin1(parts[0])] = QPoint(parts[1].toInt(), parts[2].toInt());
    }
    for (const char* what : {"login_button", "sidebar_ban", "sales_button"})
        if (!said.count(QString::fromLatin1(what))) throw ScreenError(std::string("the locating run did not find ") + what);
    return {said["login_button"], said["sidebar_ban"], said["sales_button"]};
}

QString kova_binary() {
    const QString chosen = qEnvironmentVariable("KOVA_BINARY", QStringLiteral(KOVA_BINARY_PATH));
    if (chosen.isEmpty() || !QFile::exists(chosen)) throw ScreenError("the kova program is not built");
    return chosen;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One fresh process of the program, driven from the login to the second sales dialog.
struct Session {
    double login_ms = 0, first_sale_ms = 0, later_sale_ms = 0;
};

class Bench {
public:
    // The i-th session; a failed one fails every later call at once.
    Session session(size_t i) {
        if (!failure_.empty()) throw ScreenError(failure_);
        try {
            while (sessions_.size() <= i) sessions_.push_back(run());
        } catch (const ScreenError& e) {
            failure_ = e.what();
            throw;
        }
        return sessions_[i];
    }

private:
    Session run() {
        if (!screen_) {
            screen_.emplace();
            places_ = locate(shop_.home.path(), *screen_);  // it also takes the day's backup copy
            screen_->settle(milliseconds(300));
        }
        Screen& s = *screen_;
        QProcess kova;
        kova.setProcessEnvironment(display_env(shop_.home.path(), s));
        kova.setStandardOutputFile(QProcess::nullDevice());
        kova.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        kova.start(kova_binary(), {});
        struct Stop {
            QProcess& p;
            ~Stop() {
                p.kill();
                p.waitForFinished();
            }
        } stop{kova};
        const milliseconds limit(15000), quiet(300);

        const Mapped login = s.wait_map(limit);
        s.wait_paint(login.rect, limit);
        s.settle(quiet);
        s.type(BIG_SHOP_PASSWORD);  // the password field has the focus
        s.settle(quiet);
        Session out;
        auto clicked = s.click(login.rect.topLeft() + places_.login_button);
        const Mapped main = s.wait_map(limit);
        out.login_ms = ms_between(clicked, s.wait_paint(main.rect, limit));
        s.settle(quiet);

        // The big shop has products out of stock: the start-up warning comes half a second after
        // the login and is answered as the cashier does.
        const Mapped warning = s.wait_map(limit);
        s.wait_paint(warning.rect, limit);
        s.close(warning.window);
        s.settle(quiet);
        s.click(main.rect.topLeft() + places_.sidebar_ban);
        s.settle(quiet);
        for (double* result : {&out.first_sale_ms, &out.later_sale_ms}) {
            clicked = s.click(main.rect.topLeft() + places_.sales_button);
            const Mapped dialog = s.wait_map(limit);
            *result = ms_between(clicked, s.wait_paint(dialog.rect, limit));
            s.settle(quiet);
            s.close(dialog.window);
            s.settle(quiet);
        }
        return out;
    }

    ShopCopy shop_;
    std::optional<Screen> screen_;
    Places places_;
    std::vector<Session> sessions_;
    std::string failure_;
};

Bench& bench() {
    static Bench b;
    return b;
}

// Each repetition reads one session; every row reads the same five.
void report(benchmark::State& state, double Session::*what, double goal_ms) {
    static std::vector<std::pair<double Session::*, size_t>> read;  // how many sessions each row has read
    auto it = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r.first == what; });
    if (it == read.end()) it = read.insert(read.end(), {what, 0});
    for (auto _ : state) {
        try {
            state.SetIterationTime(bench().session(it->second++).*what / 1e3);
        } catch (const ScreenError& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetLabel("real kova on Xvfb");
    set_goal_ms(state, goal_ms);
}

void BM_OnScreenLoginToPaintedWindow(benchmark::State& state) { report(state, &Session::login_ms, 300); }
void BM_OnScreenFirstSalesDialog(benchmark::State& state) { report(state, &Session::first_sale_ms, 50); }
void BM_OnScreenLaterSalesDialog(benchmark::State& state) { report(state, &Session::later_sale_ms, 50); }
BENCHMARK(BM_OnScreenLoginToPaintedWindow)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnScreenFirstSalesDialog)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnScreenLaterSalesDialog)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kova::bench
