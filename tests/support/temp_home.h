#pragma once
#include <QTemporaryDir>

#include "support/printers.h"
#include <gtest/gtest.h>
#include <memory>

namespace kova::test {

// Every test runs in its own throwaway HOME: data folder, settings file, database and backups
// are real files that vanish with the test. The clock is released after each test.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString home() const;
    // Writes bytes to a file under HOME and returns its path.
    QString write_file(const QString& relative, const QByteArray& bytes) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray old_home_;
};

}  // namespace kova::test
