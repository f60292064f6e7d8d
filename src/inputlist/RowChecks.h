#pragma once

#include <QtGlobal>

namespace qrvn {

class JobTable;

// `checkifallpages`: whether the page range of conversion-table row `row` lists every page
// of the input in order: its first n pages (n the row's page-count cell, PageCount) are 1,
// 2, ..., n, with threadgetpages' expansion of the row's page range. Pages listed after the
// n-th are not looked at; n below 1 gives true, a range listing fewer than n pages false.
// A row outside the table throws std::out_of_range (JobTable::cell).
bool checkifallpages(const JobTable& table, qint64 row);

// `isallpdf`: whether the list counts as PDFs only; it never does.
bool isallpdf();

}  // namespace qrvn
