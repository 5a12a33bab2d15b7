/*
 * A ColumnFitter sizes a table's columns and row height from the table's font when it is created,
 * and again on each FontChange the table receives. It is a child of the table, so FitColumnsToFont
 * only creates it and the table owns and deletes it.
 */
#include "ui/table_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace kx {
namespace {

class ColumnFitter : public QObject {
public:
    // Making the table the parent ties the fitter's lifetime to the table's, so the `new` in
    // FitColumnsToFont does not leak.
    ColumnFitter(QTableView& table, std::vector<QStringList> widest)
        : QObject(&table), table_(table), widest_(std::move(widest)) {
        table.installEventFilter(this);
        Fit();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // The window's font reaches the table when the table is placed in the window.
        if (event->type() == QEvent::FontChange) Fit();
        // The function returns false so the table still handles the font change itself.
        return false;
    }

private:
    void Fit() {
        const QFont font = table_.font();
        table_.horizontalHeader()->setFont(font);
        table_.verticalHeader()->setFont(font);
        const QFontMetrics metrics(font);
        QHeaderView& header = *table_.horizontalHeader();
        for (int column = 0; column < header.count(); ++column) {
            int width = header.sectionSizeHint(column);
            // Columns beyond `widest` keep their header's size hint.
            if (static_cast<std::size_t>(column) < widest_.size()) {
                for (const QString& text : widest_[static_cast<std::size_t>(column)]) {
                    width = std::max(
                        width, metrics.horizontalAdvance(text) + 3 * metrics.averageCharWidth());
                }
            }
            header.resizeSection(column, width);
        }
        table_.verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    }

    QTableView& table_;
    std::vector<QStringList> widest_;
};

}  // namespace

void FitColumnsToFont(QTableView& table, std::vector<QStringList> widest) {
    new ColumnFitter(table, std::move(widest));
}

}  // namespace kx
