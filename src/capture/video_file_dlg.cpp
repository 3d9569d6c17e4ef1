// Placeholder: the handlers of this file are being written.
