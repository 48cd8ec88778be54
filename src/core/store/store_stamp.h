#pragma once
#include <QString>

namespace kova {

// A number that grows with every transaction this process commits to a store, on any connection
// opened by get_db or open_db (a commit hook on each), and with note_store_replaced.
quint64 store_write_count();
// Counts a store that was exchanged without a commit of ours (a file copied over it, another file
// chosen), so that every page re-reads it.
void note_store_replaced();

// The store a page last read, and when: equal stamps (taken on the same thread) mean nothing was
// written to it since, by this process (the count) or by another program (the data version of the
// thread's connection, which SQLite moves at every commit of another connection). A page that read
// the store at one stamp may skip re-reading while the stamp is the same. A stamp taken when the
// store cannot be opened equals no other.
struct StoreStamp {
    QString path;
    quint64 writes = 0;
    quint64 connection = 0;  // which opening of the thread's connection the version belongs to
    qint64 data_version = 0;
    bool operator==(const StoreStamp&) const = default;
};
StoreStamp store_stamp();

}  // namespace kova
