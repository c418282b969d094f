// The texts a widget paints, read from a paint device that records them.
//
//   QStringList Texts = veltqt::PaintedTexts(NativeWidget(*Grid));
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

namespace veltqt {

// A paint device that keeps the texts drawn on it.
class TTextRecorder : public QPaintDevice {
public:
    class TEngine : public QPaintEngine {
    public:
        TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        QStringList Texts;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& Item) override { Texts << Item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };
    explicit TTextRecorder(QSize Size) : FSize(Size) {}
    QPaintEngine* paintEngine() const override { return &FEngine; }
    QStringList Texts() const { return FEngine.Texts; }

protected:
    int metric(PaintDeviceMetric M) const override {
        switch (M) {
        case PdmWidth: return FSize.width();
        case PdmHeight: return FSize.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth: return 32;
        default: return 1;
        }
    }

private:
    QSize FSize;
    mutable TEngine FEngine;
};

// What the widget paints now, each text as one drawing call gave it.
inline QStringList PaintedTexts(QWidget* W) {
    TTextRecorder Recorder(W->size());
    W->render(&Recorder);
    return Recorder.Texts();
}

} // namespace veltqt
