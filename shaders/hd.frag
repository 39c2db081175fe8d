#version 410 core
// Draws one replacement picture into the frame pixels that the map gives to
// it. Map texel, per frame pixel: source x and y in eighths of a source pixel,
// the picture identifier in the low byte of the third channel (its top six
// bits are the light weight, 63 fully lit) and the hiding code.
uniform usampler2D uMap;
uniform sampler2D uPicture;
uniform sampler2D uPictureLit;
uniform vec3 uFadeColor;
uniform uint uHasLit;
uniform uint uId;
uniform vec2 uSourceSize;
uniform float uFade;
uniform float uRowStep;
in vec2 vTexCoord;
out vec4 fragColor;

uvec4 mapAt(ivec2 p) { return texelFetch(uMap, clamp(p, ivec2(0), textureSize(uMap, 0) - 1), 0); }

bool sameId(uvec4 entry) { return (entry.b & 0xFFu) == uId; }

// Source pixels per frame pixel along one axis, from the neighbouring map
// texels of the same picture (the next one, else the previous one); 0 when
// neither belongs to the picture.
float sourceStep(ivec2 p, ivec2 axis, bool vertical) {
  ivec2 size = textureSize(uMap, 0);
  uvec4 here = mapAt(p);
  uvec4 next = mapAt(p + axis);
  uvec4 previous = mapAt(p - axis);
  float hereValue = float(vertical ? here.g : here.r);
  if (all(lessThan(p + axis, size)) && sameId(next)) return (float(vertical ? next.g : next.r) - hereValue) / 8.0;
  if (all(greaterThanEqual(p - axis, ivec2(0))) && sameId(previous)) {
    return (hereValue - float(vertical ? previous.g : previous.r)) / 8.0;
  }
  return 0.0;
}

void main() {
  ivec2 size = textureSize(uMap, 0);
  vec2 framePosition = vTexCoord * vec2(size);
  ivec2 pixel = clamp(ivec2(floor(framePosition)), ivec2(0), size - 1);
  uvec4 entry = mapAt(pixel);
  if (!sameId(entry)) discard;

  vec2 inside = framePosition - vec2(pixel);
  vec2 perPixel = vec2(sourceStep(pixel, ivec2(1, 0), false), sourceStep(pixel, ivec2(0, 1), true));
  // A picture one frame pixel wide or tall borrows the other axis's step.
  if (perPixel.x == 0.0) perPixel.x = perPixel.y;
  if (perPixel.y == 0.0) perPixel.y = perPixel.x;
  if (perPixel == vec2(0.0)) perPixel = vec2(1.0);
  // The repeating picture's source row wraps between frame rows, so its
  // neighbours cannot tell the vertical step.
  if (uRowStep != 0.0) perPixel.y = uRowStep;
  vec2 source = vec2(entry.rg) / 8.0 + inside * perPixel;
  vec2 uv = source / uSourceSize;

  vec4 colour = texture(uPicture, uv);
  if (uHasLit == 1u) {
    float light = float(entry.b >> 10) / 63.0;
    colour = mix(colour, texture(uPictureLit, uv), light);
  }
  fragColor = vec4(mix(uFadeColor, colour.rgb, uFade), 1.0);
}
