#version 410 core
// Draws one sprite (a flipper or the ball) into the replacement-picture
// target, rotated about its pivot, blended by its alpha. Frame pixels that
// the map marks with the sprite's hiding bit (where the table covers the
// ball) are left alone.
uniform usampler2D uMap;
uniform sampler2D uSprite;
uniform vec2 uFrameSize;
uniform float uTint;
uniform vec2 uPivotFrame;
uniform vec2 uPivotSprite;
uniform vec2 uScale;
uniform float uAngle;
uniform vec2 uClip;       // first and last frame row the sprite may show in
uniform uint uHiddenBy;
uniform float uOpacity;
in vec2 vTexCoord;
out vec4 fragColor;

void main() {
  vec2 p = vTexCoord * uFrameSize;
  float row = floor(p.y);
  if (row < uClip.x || row > uClip.y) discard;

  vec2 d = p - uPivotFrame;
  float c = cos(-uAngle);
  float s = sin(-uAngle);
  vec2 q = vec2(c * d.x - s * d.y, s * d.x + c * d.y) * uScale + uPivotSprite;
  if (any(lessThan(q, vec2(0.0))) || any(greaterThan(q, vec2(1.0)))) discard;

  ivec2 size = textureSize(uMap, 0);
  uvec4 entry = texelFetch(uMap, clamp(ivec2(floor(p)), ivec2(0), size - 1), 0);
  if ((entry.a & uHiddenBy) != 0u) discard;

  vec4 texel = texture(uSprite, q);
  fragColor = vec4(texel.rgb * uTint, texel.a * uOpacity);
}
