#version 410 core
// The look of a picture tube: each scene row is drawn as a glowing beam
// (scanlines), seen through an aperture-grille shadow mask, with a soft glow
// around bright parts. Worked out in linear light.
//
// Against moire: each beam's light is integrated over the height of the
// output pixel instead of being sampled at its centre, the scanlines fade to
// a flat picture when there are too few window rows per scene row to draw
// them evenly, and the mask follows the window's own pixel columns.
uniform sampler2D uScene;
uniform vec2 uSceneSize;
in vec2 vTexCoord;
out vec4 fragColor;

const float beamSharpness = 3.0;       // horizontal: weight 2^(-k d^2), d in scene pixels
const float beamWidthDark = 0.20;      // vertical spread (sigma, scene rows) of a dim beam
const float beamWidthBright = 0.32;    // bright beams spread wider, as on a real tube
const float maskLight = 1.30;          // the stripe of a channel's own phosphor
const float maskDark = 0.75;           // the other two stripes
const float glowStrength = 0.14;
const float pixelFootprint = 1.25;   // output pixel height the beam light is gathered over
const float scanlineFadeStart = 1.6;   // window rows per scene row
const float scanlineFadeEnd = 3.4;

vec3 linearPixel(ivec2 p) {
  ivec2 size = ivec2(uSceneSize);
  p = clamp(p, ivec2(0), size - 1);
  vec3 c = texelFetch(uScene, ivec2(p.x, size.y - 1 - p.y), 0).rgb;  // targets hold rows bottom first
  return c * c;
}

// One scene row as the beam sweeps across it: a short horizontal Gaussian.
vec3 beamColour(int row, float x) {
  int first = int(floor(x - 0.5)) - 1;
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; i < 4; ++i) {
    float d = float(first + i) + 0.5 - x;
    float w = exp2(-beamSharpness * d * d);
    sum += w * linearPixel(ivec2(first + i, row));
    total += w;
  }
  return sum / total;
}

vec3 erfApprox(vec3 x) {
  vec3 x2 = x * x;
  vec3 e = sqrt(1.0 - exp(-x2 * (1.2732395 + 0.147 * x2) / (1.0 + 0.147 * x2)));
  return sign(x) * e;
}

// The share of a beam's light, centred `d` rows away, that falls within an
// output pixel `span` rows tall, per unit of height: the beam profile is a
// Gaussian of area 1, so a flat picture keeps its brightness.
vec3 beamCoverage(float d, float span, vec3 sigma) {
  vec3 scale = 1.0 / (sigma * 1.4142136);
  return 0.5 / span * (erfApprox((d + 0.5 * span) * scale) - erfApprox((d - 0.5 * span) * scale));
}

vec3 glow(vec2 position) {
  // Linear filtering averages four scene pixels per tap; eight taps around
  // the centre give a wide, soft halo.
  vec2 texel = 1.0 / uSceneSize;
  vec2 uv = vec2(position.x, uSceneSize.y - position.y) * texel;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    float angle = float(i) * 0.7853982;
    vec2 offset = vec2(cos(angle), sin(angle)) * (i % 2 == 0 ? 1.5 : 2.5);
    vec3 c = texture(uScene, uv + offset * texel).rgb;
    sum += c * c;
  }
  return sum / 8.0;
}

void main() {
  vec2 position = vTexCoord * uSceneSize;  // scene pixels from the top left
  float rowsPerPixel = abs(dFdy(position.y)) + abs(dFdx(position.y));
  float span = max(rowsPerPixel, 1e-3);

  int centreRow = int(floor(position.y));
  vec3 beams = vec3(0.0);
  for (int r = -1; r <= 1; ++r) {
    int row = centreRow + r;
    vec3 colour = beamColour(row, position.x);
    vec3 sigma = mix(vec3(beamWidthDark), vec3(beamWidthBright), sqrt(colour));
    beams += colour * beamCoverage(position.y - (float(row) + 0.5), pixelFootprint * span, sigma);
  }
  vec3 plain = beamColour(centreRow, position.x);
  float depth = smoothstep(scanlineFadeStart, scanlineFadeEnd, 1.0 / span);
  vec3 colour = mix(plain, beams, depth);

  // Aperture grille: red, green and blue stripes one window pixel wide.
  int stripe = int(mod(gl_FragCoord.x, 3.0));
  vec3 mask = vec3(maskDark);
  mask[stripe] = maskLight;
  colour *= mask / ((maskLight + 2.0 * maskDark) / 3.0);

  colour += glowStrength * glow(position);
  fragColor = vec4(sqrt(clamp(colour, 0.0, 1.0)), 1.0);
}
