HOME Menu layout (English): three boxes, close, system menu, reset. Not parsed by the stand-in.
