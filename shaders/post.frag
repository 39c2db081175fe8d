#version 410 core
// Scales the scene into the viewport. Crisp: each output pixel shows the
// scene pixel under its centre. Smoothed: where a boundary between scene
// pixels falls inside an output pixel, the two neighbours are blended by how
// much of the output pixel each covers; all other pixels stay crisp, which
// keeps the picture steady while the table scrolls.
uniform sampler2D uScene;
uniform vec2 uSceneSize;
uniform vec2 uOutputSize;
uniform float uTime;
uniform float uFilter;
in vec2 vTexCoord;
out vec4 fragColor;

// Scene pixel p counted from the top left. Offscreen targets hold their
// picture upright (bottom row first), so rows are turned round here.
vec3 scenePixel(ivec2 p) {
  ivec2 size = ivec2(uSceneSize);
  p = clamp(p, ivec2(0), size - 1);
  return texelFetch(uScene, ivec2(p.x, size.y - 1 - p.y), 0).rgb;
}

void main() {
  vec2 centre = vTexCoord * uSceneSize;  // in scene pixels
  if (uFilter < 0.5) {
    fragColor = vec4(scenePixel(ivec2(floor(centre))), 1.0);
    return;
  }
  // The output pixel spans [low, high] in scene pixels; a boundary at b
  // inside it gives the far neighbour the share (high - b) / (high - low).
  vec2 halfSpan = 0.5 * uSceneSize / uOutputSize;
  vec2 low = centre - halfSpan;
  vec2 high = centre + halfSpan;
  vec2 boundary = floor(high);
  vec2 share = mix(vec2(1.0), clamp((high - boundary) / (high - low), 0.0, 1.0), greaterThan(boundary, low));
  ivec2 far = ivec2(boundary);
  ivec2 near = far - ivec2(1);
  vec3 top = mix(scenePixel(ivec2(near.x, near.y)), scenePixel(ivec2(far.x, near.y)), share.x);
  vec3 bottom = mix(scenePixel(ivec2(near.x, far.y)), scenePixel(ivec2(far.x, far.y)), share.x);
  fragColor = vec4(mix(top, bottom, share.y), 1.0);
}
