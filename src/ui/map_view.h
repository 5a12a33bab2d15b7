#pragma once
// The "Map" tab: the world's coastlines in an equirectangular projection with a graticule
// every 30°, and the loaded records' ground track on it, coloured by the charted channel with
// a colour scale. Passes and antimeridian lines are drawn apart, never joined. The record in
// view is marked; hovering over a fix shows its record, a click moves the view to it; the
// wheel zooms, dragging pans; the context menu saves the map as PNG or SVG.
//
// The track is rebuilt from the store only when the map is painted after the data changed, so
// a hidden map costs nothing per live frame. The coastlines and the track are kept in a pixmap
// while the view stays; hovering only repaints the marks.

#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>

#include "decode/record_store.h"
#include "track/coastlines.h"
#include "ui/map_track.h"

class QPainter;

namespace kx {

class MapView : public QWidget {
    Q_OBJECT

public:
    explicit MapView(QWidget* parent = nullptr, const std::string& coastlineFile = kCoastlineFile);

    // The records to draw (read again at the next paint), the channel that colours the track,
    // and its caption and unit for the colour scale and the hover text.
    void SetTrack(const RecordStore& store, int channel, const QString& caption,
                  const QString& unit);
    // The record in view (from 1), marked on the map when it has a fix; 0 for none.
    void MarkRecord(int record);

    // The track as drawn now (rebuilt first when the records changed).
    const MapTrack& Track();
    const Coastlines& Land() const { return coastlines_; }
    int MarkedRecord() const { return markedRecord_; }

    // Where a longitude and latitude lie in the widget at the current view.
    QPointF PixelOf(double longitude, double latitude) const;
    // The world's rectangle at the current view, and the part of the widget the map takes.
    QRectF WorldRect() const;
    QRect MapArea() const;

    // The view: 1 shows the whole world; more magnifies about the centre (degrees).
    double Zoom() const { return zoom_; }
    QPointF Centre() const { return centre_; }
    void ZoomAt(double factor, QPointF pixel);
    void ResetView();
    // Centres the view on the area from `west` to `east` and `south` to `north` (degrees) and
    // zooms in as far as the area, with a margin, stays in view at any size of the map. `east`
    // may lie beyond 180 for an area across the antimeridian.
    void ShowArea(double west, double south, double east, double north);
    // The view of `fixes` (longitude, latitude), across the antimeridian where that is the
    // shorter way round; the whole world when there are none.
    void ShowFixes(const std::vector<QPointF>& fixes);
    // After a load: the view of all the track's fixes.
    void ShowWholeTrack();

    // The track point (index into Track().points) of a fix within a few pixels of `pixel`,
    // the nearest one; -1 when there is none.
    int FixNear(QPointF pixel);
    // Record number, reception time, position and the channel's value of that point.
    QString HoverText(int point) const;

    // Writes the map as PNG or SVG by the name's extension; reports through StatusMessage.
    bool SaveImage(const QString& path);
    // Asks for the file name of "Save map as…"; empty means cancelled. A file dialog unless
    // set otherwise.
    std::function<QString()> SaveNameChooser;

    // Draws the whole map at the widget's size: sea, land, graticule, track, scale and marks.
    void Draw(QPainter& painter);

signals:
    // A click without dragging on the fix of record `record` (from 1).
    void RecordClicked(int record);
    void StatusMessage(const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void DrawBase(QPainter& painter) const;  // sea, land, graticule, track, colour scale
    void DrawLand(QPainter& painter) const;
    void DrawGraticule(QPainter& painter) const;
    void DrawTrack(QPainter& painter) const;
    void DrawColourScale(QPainter& painter) const;
    void DrawMarks(QPainter& painter) const;  // the record in view and the hovered fix
    // The world is drawn once more 360° to either side where the view reaches across the
    // antimeridian: the pixel offsets of the copies to draw (0 for the world itself), and the
    // part of the map that shows one world's width around the centre.
    std::vector<double> CopyOffsets() const;
    QRectF OneWorldAroundCentre() const;
    void RebuildIfNeeded();
    void ViewChanged();  // the pixmap and the projected points are stale
    void ProjectPoints();
    void SetHover(int point);
    void SaveMapAs();

    Coastlines coastlines_;
    const RecordStore* store_ = nullptr;
    int channel_ = 0;
    QString caption_;
    QString unit_;
    bool trackStale_ = false;
    MapTrack track_;
    std::vector<QPointF> pixels_;  // of track_.points at the current view
    int markedRecord_ = 0;
    int markedPoint_ = -1;  // index of the marked record's fix, or -1
    int hoverPoint_ = -1;

    double zoom_ = 1;
    QPointF centre_{0, 0};  // longitude, latitude

    QPixmap drawing_;
    bool drawingValid_ = false;

    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPos_;
    QPointF pressCentre_;
};

}  // namespace kx
