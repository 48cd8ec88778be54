#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "core/auth/auth.h"
#include "core/store/schema.h"
#include "support/temp_home.h"
#include "ui/shell/app.h"
#include "ui/shell/page_tables.h"
#include "ui/shell/scripted_dialogs.h"

namespace kova::ui {
namespace {

// A name the shell looks up, and where it comes from (for the failure message).
struct NamedEntry {
    QString name;
    QString source;
    bool is_field = false;  // a widget set with App::set_field rather than an operation
    QString page = {};      // for a field: the page that sets it when it is built
};

std::vector<NamedEntry> names_in_tables() {
    std::vector<NamedEntry> out;
    auto pages = [&](const std::vector<PageRow>& rows, const char* table) {
        for (const PageRow& r : rows) {
            if (!r.build.isEmpty()) out.push_back({r.build, QStringLiteral("%1 %2 build").arg(table, r.key)});
            if (!r.refresh.isEmpty()) out.push_back({r.refresh, QStringLiteral("%1 %2 refresh").arg(table, r.key)});
        }
    };
    pages(TAB_CONFIG(), "TAB_CONFIG");
    pages(SETTINGS_SUBTABS(), "SETTINGS_SUBTABS");
    for (const auto& [key, op] : EXPORT_ACTIONS()) out.push_back({op, "EXPORT_ACTIONS " + key});
    for (const auto& [key, field] : SEARCH_ACTIONS()) out.push_back({field, "SEARCH_ACTIONS " + key, true, key});
    return out;
}

class OperationsTest : public test::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        init_database();
        CURRENT_USER() = User{1, "admin", "Quản trị viên", "admin", "all"};
        app_ = std::make_unique<App>();
        app_->build_after_login();
    }
    void TearDown() override {
        app_.reset();
        CURRENT_USER().reset();
        TempHomeTest::TearDown();
    }
    bool registered(const NamedEntry& e) const {
        if (!e.is_field) return app_->has_operation(e.name);
        app_->page(e.page);
        return app_->field(e.name) != nullptr;
    }

    ScopedScriptedDialogs dialogs_;
    std::unique_ptr<App> app_;
};

// The shell finds operations by name, so a name nobody registers would silently do nothing when
// it is run: every name the page tables use must be registered.
TEST_F(OperationsTest, EveryNameInThePageTablesIsRegistered) {
    for (const NamedEntry& e : names_in_tables())
        EXPECT_TRUE(registered(e)) << e.name.toStdString() << " (" << e.source.toStdString()
                                   << ") is not registered: a misspelt name, or a page that does not register it";
}

// Building every page and showing each one on an empty store asks nothing, shows no message and
// logs no failed refresh.
TEST_F(OperationsTest, EveryPageBuildsAndShowsQuietlyOnAnEmptyStore) {
    testing::internal::CaptureStdout();
    for (const PageRow& page : TAB_CONFIG()) app_->navigate_to(page.key);
    for (const PageRow& page : SETTINGS_SUBTABS()) app_->on_settings_sub_click(page.key);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console.find("[WARN]"), std::string::npos) << console;
    EXPECT_EQ(app_->current_tab_key(), SETTINGS_SUBTABS().back().key);
    for (const auto& call : dialogs_->calls)
        ADD_FAILURE() << call.kind.toStdString() << " " << call.title.toStdString() << ": " << call.text.toStdString();
}

}  // namespace
}  // namespace kova::ui
