/*
 * Push copies the top, so the matching Pop brings back the matrix that Load or Multiply replaced.
 */
#include "ui_middleware/MatrixStack.h"

namespace vesk {

MatrixStack::MatrixStack(Player* player) : m_items(AlignedContainerInterface(player)) {
    m_items.PushBack(Matrix::Identity());
}

void MatrixStack::Push() { m_items.PushBack(Top()); }

void MatrixStack::Pop() {
    if (m_items.Size() > 1) m_items.PopBack();
}

}  // namespace vesk
