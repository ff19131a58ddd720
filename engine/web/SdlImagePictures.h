#pragma once
// Downloaded pictures decoded by SDL_image in the browser (its built-in PNG and JPEG decoders:
// the page carries no libpng or libjpeg).
void UseSdlImagePictures();
