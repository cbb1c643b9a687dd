// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

// The small Add, Remove or Action picture button beside a list: 22 pixels
// high and as wide as its picture (24). It shows its normal, pressed or
// disabled picture and emits `action` when a press on it is released on it
// (the right and bottom edge lines count as on it). It takes no focus and
// leaves keys to the window.
class UtilityButton : public QWidget
{
    Q_OBJECT

public:
    enum Type { Add = 0, Remove = 1, ActionType = 2 };
    static constexpr int kHeight = 22;

    explicit UtilityButton(int type = Add, QWidget* parent = nullptr);

    int type() const { return type_; }
    // Picks the picture set, sizes the button and redraws. A type other than
    // 0, 1 or 2 throws std::invalid_argument and keeps the present pictures.
    void SetType(int type);

    bool isPressed() const { return pressed_; }
    bool isMouseIn() const { return mouseIn_; }
    // The picture the button shows now.
    const QImage& currentPicture() const;

    QSize sizeHint() const override { return size(); }

signals:
    void action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void prepare(int type);
    bool inside(QPoint p) const;

    int type_ = Add;
    QImage normal_;
    QImage pressedPicture_;
    QImage disabled_;
    bool pressed_ = false;
    bool mouseIn_ = false;
};
