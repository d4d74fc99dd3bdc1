#include "ui/CVeskRenderer.h"

namespace CVesk {

int CVeskRenderer::RenderDirect(const void*, unsigned long, VertexFormat, PrimitiveType) { return 0; }

int CVeskRenderer::SetColor(const vesk::Color&) { return 0; }

}  // namespace CVesk
