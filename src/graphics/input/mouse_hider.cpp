// The mouse hider, one for the program: a global mouse listener while the
// pointer is hidden. Hiding twice and showing once shows it: there is no
// count to balance.
#include "graphics/input/mouse_hider.h"

#include <cmath>

namespace kiv::graphics {

namespace {

MouseHider *g_instance = nullptr;

} // namespace

MouseHider::~MouseHider()
{
    unhide();
    g_instance = nullptr;
}

MouseHider *MouseHider::getInstance()
{
    if (!g_instance)
        g_instance = new MouseHider();
    return g_instance;
}

MouseHider *MouseHider::existing()
{
    return g_instance;
}

void MouseHider::hide()
{
    if (hidden_)
        return;
    auto &desk = juce::Desktop::getInstance();
    desk.addGlobalMouseListener(this);
    const juce::Point<float> p = desk.getMainMouseSource().getScreenPosition();
    x_ = p.getX();
    y_ = p.getY();
    desk.getMainMouseSource().hideCursor();
    hidden_ = true;
}

void MouseHider::unhide()
{
    if (!hidden_)
        return;
    auto &desk = juce::Desktop::getInstance();
    desk.removeGlobalMouseListener(this);
    desk.getMainMouseSource().revealCursor();
    hidden_ = false;
}

void MouseHider::mouseMove(const juce::MouseEvent &e)
{
    const juce::Point<float> p = e.source.getScreenPosition();
    if (std::hypot(double(p.getX() - x_), double(p.getY() - y_)) > 3.0)
        unhide();
}

void MouseHider::mouseDown(const juce::MouseEvent &)
{
    unhide();
}

void MouseHider::mouseDrag(const juce::MouseEvent &)
{
    unhide();
}

} // namespace kiv::graphics
