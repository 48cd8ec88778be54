#pragma once
#include <QString>
#include <map>

namespace kova {

// Every row of cau_hinh (key → value) with the shop profile's entries guaranteed: ten_cua_hang and
// footer fall back to their defaults when missing or empty; dia_chi, dien_thoai, email and
// logo_path to ''. Store errors reach the caller.
std::map<QString, QString> get_shop_info();

// Inserts or overwrites every key of `info` in cau_hinh, in one transaction.
void save_shop_info(const std::map<QString, QString>& info);

}  // namespace kova
