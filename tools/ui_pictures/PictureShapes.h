#pragma once

#include <QPainterPath>
#include <QPointF>

// Outlines that several pictures share: the shapes library's cube is the empty view's cube, the translation button
// and the decal move handle are one four-headed arrow, the rotation button and the decal rotate handle one ring.

// The six edges of an isometric cube's silhouette and the three that meet at its front corner, whose point is
// centre; edge is the length of one cube edge. An open path, for stroking.
QPainterPath CubeOutline(const QPointF& centre, double edge);

// A straight arrow pointing down from top to tip: shaft and two head strokes of headSize. An open path, for stroking.
QPainterPath DownArrowStrokes(const QPointF& top, const QPointF& tip, double headSize);

// A closed four-headed arrow around centre: each arm reaches reach from the centre, its shaft halfWidth wide on each
// side and its head headLength long and headHalfWidth wide on each side.
QPainterPath FourHeadedArrow(const QPointF& centre, double reach, double halfWidth, double headLength,
                             double headHalfWidth);

// A closed ring of the given mid radius and half thickness with two arrow heads on it, at opposite sides, both
// pointing counter-clockwise (on screen, y down): a turn in either half. Each head is headLength long along the ring
// and headHalfWidth wide on each side of it.
QPainterPath RingWithTwoHeads(const QPointF& centre, double radius, double halfThickness, double headLength,
                              double headHalfWidth);
