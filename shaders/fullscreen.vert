#version 410 core
// One triangle that covers the whole viewport, drawn without vertex data.
// vTexCoord runs from 0 to 1 across the viewport, with v = 0 at the top, so
// that row 0 of a frame (its top row) shows at the top of the window.
out vec2 vTexCoord;

void main() {
  // Vertices 0, 1, 2 at (0, 0), (2, 0), (0, 2) of the unit viewport square.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vTexCoord = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
