#pragma once
// The window's tables (passes, alarms): column titles in the table's own font and columns wide
// enough for their titles and their widest texts. The platform gives table headers a font of
// their own (another family and size than the window's), which the window's font does not
// replace by itself.

#include <QStringList>
#include <vector>

class QTableView;

namespace kx {

// Keeps the headers of `table` in the table's font and each column as wide as its title or
// the widest of its texts in `widest` (the candidates for a column's widest text), now and
// whenever the font changes. The last column may stretch beyond that.
void FitColumnsToFont(QTableView& table, std::vector<QStringList> widest);

}  // namespace kx
