#pragma once
#include <QGraphicsView>
#include <QLine>
#include <QSize>

#include <array>

// The view the picture is shown in: a uniform zoom of 10..400 percent,
// Ctrl+wheel in steps of 10, and an optional rule-of-thirds grid drawn in
// viewport pixels.
class ZoomView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomView(QWidget* parent = nullptr);

    // Clamps to 10..400 (and to the ceiling); a repeated value changes
    // nothing and emits nothing.
    void set_zoom_pct(int pct);
    int zoom_pct() const { return _zoom_pct; }
    // The highest zoom allowed (400 unless lowered while only a reduced
    // picture is shown).
    void set_zoom_ceiling(int pct);
    int zoom_ceiling() const { return _zoom_ceiling; }
    void set_grid_enabled(bool enabled);
    bool grid_enabled() const { return _grid_enabled; }
    // The four grid lines (two vertical, two horizontal) for a viewport of `size`.
    static std::array<QLine, 4> grid_lines(const QSize& size);

Q_SIGNALS:
    void zoomChanged(int pct);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Smooth pixmap scaling, switched on at the first zoom change and never off.
    void _apply_pixmap_transform_mode();

    int _zoom_pct = 100;
    int _zoom_ceiling = 400;
    bool _grid_enabled = false;
};
