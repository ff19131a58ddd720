#pragma once
// The interface toolkit: canvases and layout rectangles in a 1080×1920 reference resolution,
// panel groups, images, labels, picture displays, buttons, toggles, scroll views, touch dispatch
// and the draw list that a backend renders.
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiDrawList.h"
