#pragma once
// A scene that shows what the desktop backend can draw: glowing sprites on every sorting layer,
// an orbiting light with a trail and preview dots, pulsing pickups, labels, a radial fill and a
// button that switches the post-processing profile.
class Engine;

void BuildSampleScene(Engine& engine);
