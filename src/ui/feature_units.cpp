/*
 * Builds the shell's list of page families as one FeatureUnit object per family, each made with
 * make_unique and owned by the returned vector. The list carries no shared state; each unit is
 * created fresh on every call, so calling it twice gives two independent sets of units.
 */
#include "ui/ledgers/ledgers.h"
#include "ui/maintenance/maintenance.h"
#include "ui/masterdata/categories_page.h"
#include "ui/masterdata/customer_page.h"
#include "ui/masterdata/customer_types_page.h"
#include "ui/masterdata/employees_page.h"
#include "ui/masterdata/product_page.h"
#include "ui/masterdata/supplier_page.h"
#include "ui/printing/printer_page.h"
#include "ui/reports/reports.h"
#include "ui/shell/app.h"
#include "ui/system/backup_page.h"
#include "ui/system/guide_page.h"
#include "ui/system/shop_info_page.h"
#include "ui/system/users_page.h"
#include "ui/trading/invoice_dialog.h"
#include "ui/trading/purchase.h"
#include "ui/trading/quotation_page.h"
#include "ui/trading/returns_page.h"
#include "ui/trading/sales.h"
#include "ui/update/update.h"

namespace kova::ui {

// Page families join here as they are built, in order of precedence; the shell finds their
// operations by name.
std::vector<std::unique_ptr<FeatureUnit>> make_feature_units() {
    // The vector owns every unit, so a unit lives exactly as long as the vector, or whoever it is
    // moved to, keeps it.
    std::vector<std::unique_ptr<FeatureUnit>> units;
    // Push order is the order units appear in the vector, so moving one of these lines changes its
    // precedence relative to the others.
    units.push_back(std::make_unique<DashboardMixin>());
    units.push_back(std::make_unique<ProductMixin>());
    units.push_back(std::make_unique<SupplierMixin>());
    units.push_back(std::make_unique<CustomerMixin>());
    units.push_back(std::make_unique<PurchaseMixin>());
    units.push_back(std::make_unique<SalesMixin>());
    units.push_back(std::make_unique<InvoiceMixin>());
    units.push_back(std::make_unique<ReturnsMixin>());
    units.push_back(std::make_unique<QuotationMixin>());
    units.push_back(std::make_unique<EmployeesMixin>());
    units.push_back(std::make_unique<CategoriesMixin>());
    units.push_back(std::make_unique<CustomerTypesMixin>());
    units.push_back(std::make_unique<DebtMixin>());
    units.push_back(std::make_unique<CashBookMixin>());
    units.push_back(std::make_unique<ReconciliationMixin>());
    units.push_back(std::make_unique<InventoryMixin>());
    units.push_back(std::make_unique<StatisticsMixin>());
    units.push_back(std::make_unique<UpdateMixin>());
    units.push_back(std::make_unique<UsersMixin>());
    units.push_back(std::make_unique<ShopInfoMixin>());
    units.push_back(std::make_unique<BackupMixin>());
    units.push_back(std::make_unique<GuideMixin>());
    units.push_back(std::make_unique<ImportMixin>());
    units.push_back(std::make_unique<DbLoaderMixin>());
    units.push_back(std::make_unique<PrinterMixin>());
    // Returned by value; a vector of unique_ptr cannot be copied, so it is moved out to the
    // caller.
    return units;
}

}  // namespace kova::ui
