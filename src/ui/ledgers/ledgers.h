#pragma once
#include <QObject>
#include <QPointer>

#include "ui/ledgers/cashbook_page.h"
#include "ui/ledgers/debt_page.h"
#include "ui/ledgers/reconciliation_page.h"
#include "ui/shell/app.h"

namespace kova::ui {

// The debt page family: build_debt, refresh_debt, the _debt_… operations of both tabs and
// _debt_export_current.
class DebtMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    DebtPage* debt_page() const { return page_; }

private:
    QPointer<DebtPage> page_;
};

// The cash book: build_cashbook, refresh_cashbook and the _cb_… operations.
class CashBookMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    CashBookPage* cashbook_page() const { return page_; }

private:
    QPointer<CashBookPage> page_;
};

// Reconciliation: build_reconciliation, refresh_reconciliation and _ds_export.
class ReconciliationMixin : public QObject, public FeatureUnit {
    Q_OBJECT
public:
    void register_operations(App& app) override;
    ReconciliationPage* reconciliation_page() const { return page_; }

private:
    QPointer<ReconciliationPage> page_;
};

}  // namespace kova::ui
