HOME Menu layout (Italian): three boxes, close, system menu, reset. Not parsed by the stand-in.
