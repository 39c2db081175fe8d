#version 410 core
// Expands the frame's palette indices into colours. When the target is larger
// than the frame, every target pixel inside a frame pixel's block takes that
// frame pixel's colour.
uniform usampler2D uIndices;  // one 8-bit index per frame pixel, top row first
uniform sampler2D uPalette;   // 256 x 1 colours
in vec2 vTexCoord;
out vec4 fragColor;

void main() {
  ivec2 size = textureSize(uIndices, 0);
  ivec2 pixel = clamp(ivec2(floor(vTexCoord * vec2(size))), ivec2(0), size - 1);
  uint index = texelFetch(uIndices, pixel, 0).r;
  fragColor = vec4(texelFetch(uPalette, ivec2(int(index), 0), 0).rgb, 1.0);
}
