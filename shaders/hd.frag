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
// texels of the same picture (the next one, else the previous one).
float sourceStep(ivec2 p, ivec2 axis, uint here, bool vertical) {
  uvec4 next = mapAt(p + axis);
  uvec4 previous = mapAt(p - axis);
  ivec2 size = textureSize(uMap, 0);
  bool hasNext = all(lessThan(p + axis, size)) && sameId(next);
  bool hasPrevious = all(greaterThanEqual(p - axis, ivec2(0))) && sameId(previous);
  float nextValue = float(vertical ? next.g : next.r);
  float previousValue = float(vertical ? previous.g : previous.r);
  if (hasNext) return (nextValue - float(here)) / 8.0;
  if (hasPrevious) return (float(here) - previousValue) / 8.0;
  return 1.0;
}

void main() {
  ivec2 size = textureSize(uMap, 0);
  vec2 framePosition = vTexCoord * vec2(size);
  ivec2 pixel = clamp(ivec2(floor(framePosition)), ivec2(0), size - 1);
  uvec4 entry = mapAt(pixel);
  if (!sameId(entry)) discard;

  vec2 inside = framePosition - vec2(pixel);
  vec2 perPixel = vec2(sourceStep(pixel, ivec2(1, 0), entry.r, false), sourceStep(pixel, ivec2(0, 1), entry.g, true));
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
