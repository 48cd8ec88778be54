#include <QApplication>

#include "core/store/config.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kova::ensure_data_dirs();
    return 0;
}
