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

// Horizontal beam profile: weights 2^(-k d^2) of the four scene columns
// nearest to x, the same for every row.
struct Beam {
  int firstColumn;
  vec4 weights;
};

Beam beamAt(float x) {
  Beam beam;
  beam.firstColumn = int(floor(x - 0.5)) - 1;
  vec4 d = vec4(float(beam.firstColumn)) + vec4(0.5, 1.5, 2.5, 3.5) - x;
  vec4 w = exp2(-beamSharpness * d * d);
  beam.weights = w / dot(w, vec4(1.0));
  return beam;
}

// One scene row as the beam sweeps across it.
vec3 rowColour(Beam beam, int row) {
  return beam.weights.x * linearPixel(ivec2(beam.firstColumn, row)) +
         beam.weights.y * linearPixel(ivec2(beam.firstColumn + 1, row)) +
         beam.weights.z * linearPixel(ivec2(beam.firstColumn + 2, row)) +
         beam.weights.w * linearPixel(ivec2(beam.firstColumn + 3, row));
}

// erf, to within 5e-4 (Abramowitz and Stegun 7.1.27); no exponentials.
vec3 erfApprox(vec3 x) {
  vec3 a = abs(x);
  vec3 p = 1.0 + a * (0.278393 + a * (0.230389 + a * (0.000972 + a * 0.078108)));
  vec3 p2 = p * p;
  return sign(x) * (1.0 - 1.0 / (p2 * p2));
}

// The share of a beam's light, centred `d` rows away, that falls within an
// output pixel `span` rows tall, per unit of height: the beam profile is a
// Gaussian of area 1, so a flat picture keeps its brightness.
vec3 beamCoverage(float d, float span, vec3 sigma) {
  vec3 scale = 1.0 / (sigma * 1.4142136);
  return 0.5 / span * (erfApprox((d + 0.5 * span) * scale) - erfApprox((d - 0.5 * span) * scale));
}

// Eight taps around the centre, each averaging four scene pixels through
// linear filtering: a wide, soft halo.
const vec2 glowTaps[8] = vec2[8](vec2(1.5, 0.0), vec2(1.768, 1.768), vec2(0.0, 1.5), vec2(-1.768, 1.768),
                                 vec2(-1.5, 0.0), vec2(-1.768, -1.768), vec2(0.0, -1.5), vec2(1.768, -1.768));

vec3 glow(vec2 position) {
  vec2 texel = 1.0 / uSceneSize;
  vec2 uv = vec2(position.x, uSceneSize.y - position.y) * texel;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) {
    vec3 c = texture(uScene, uv + glowTaps[i] * texel).rgb;
    sum += c * c;
  }
  return sum / 8.0;
}

void main() {
  vec2 position = vTexCoord * uSceneSize;  // scene pixels from the top left
  float rowsPerPixel = abs(dFdy(position.y)) + abs(dFdx(position.y));
  float span = max(rowsPerPixel, 1e-3);

  int centreRow = int(floor(position.y));
  Beam beam = beamAt(position.x);
  vec3 plain = rowColour(beam, centreRow);
  vec3 beams = vec3(0.0);
  for (int r = -1; r <= 1; ++r) {
    int row = centreRow + r;
    vec3 colour = r == 0 ? plain : rowColour(beam, row);
    vec3 sigma = mix(vec3(beamWidthDark), vec3(beamWidthBright), sqrt(colour));
    beams += colour * beamCoverage(position.y - (float(row) + 0.5), pixelFootprint * span, sigma);
  }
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
