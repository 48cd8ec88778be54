#include <QApplication>
#include <QGridLayout>
#include <benchmark/benchmark.h>

#include "ui/shell/widget_kit.h"

namespace {

using namespace kova::ui;

// The texts of one product row, as a page would format them from the store.
struct Texts {
    QString ma, ten, ton, gia, nhom, dvt;
};
Texts texts(int i) {
    return {QString("SP%1").arg(i, 6, 10, QChar('0')), QString("Cà phê sữa đá %1").arg(i), QString::number(i % 50),
            QStringLiteral("25,000 VNĐ"), QStringLiteral("Đồ uống"), QStringLiteral("Cái")};
}

struct Page {
    QWidget host;
    Table tree;
    Page() {
        auto* lay = new QGridLayout(&host);
        tree = make_tree(&host, {"Mã", "Tên", "Tồn", "Giá", "Danh mục", "ĐVT"}, {100, 250, 80, 120, 120, 80});
        lay->addWidget(tree.container);
        host.resize(1100, 700);
        host.show();
        QApplication::processEvents();
    }
    void paint() {
        host.repaint();
        QApplication::processEvents();
    }
};

// A page refresh through set_rows: format the rows, hand them over, paint once.
void BM_RefreshWithSetRows(benchmark::State& state) {
    Page page;
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<TableRow> rows;
        rows.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            Texts t = texts(i);
            rows.push_back({{t.ma, t.ten, t.ton, t.gia, t.nhom, t.dvt},
                            {i % 2 ? TAG_ODD : TAG_EVEN, i % 50 == 0 ? TAG_HETHANG : TAG_CONHANG},
                            i});
        }
        page.tree.model->set_rows(std::move(rows));
        page.paint();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RefreshWithSetRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same refresh through a Builder: no list per row.
void BM_RefreshWithBuilder(benchmark::State& state) {
    Page page;
    const int n = int(state.range(0));
    for (auto _ : state) {
        auto b = page.tree.model->builder(n);
        for (int i = 0; i < n; ++i) {
            Texts t = texts(i);
            b.add({t.ma, t.ten, t.ton, t.gia, t.nhom, t.dvt},
                  {i % 2 ? TAG_ODD : TAG_EVEN, i % 50 == 0 ? TAG_HETHANG : TAG_CONHANG}, i);
        }
        b.commit();
        page.paint();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RefreshWithBuilder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Formatting the texts alone: what any page pays whatever the table does.
void BM_FormatTextsOnly(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state)
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(texts(i));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FormatTextsOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
