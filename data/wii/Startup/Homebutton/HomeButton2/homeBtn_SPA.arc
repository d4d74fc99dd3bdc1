HOME Menu layout (Spanish): three boxes, close, system menu, reset. Not parsed by the stand-in.
