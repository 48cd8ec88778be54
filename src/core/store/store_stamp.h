#pragma once
#include <QString>

namespace kova {

// A number that grows with every transaction this process commits to a store, on any connection
// opened by get_db or open_db (a commit hook on each), and with note_store_replaced. A page that
// read the store at one count may skip re-reading while the count and the store path are the same.
// Writes by another program are not counted: a page's explicit reload always re-reads.
quint64 store_write_count();
// Counts a store that was exchanged without a commit of ours (a file copied over it, another file
// chosen), so that every page re-reads it.
void note_store_replaced();

// The store a page last read, and when: equal stamps mean nothing of ours was written since.
struct StoreStamp {
    QString path;
    quint64 writes = 0;
    bool operator==(const StoreStamp&) const = default;
};
StoreStamp store_stamp();

}  // namespace kova
