/* Looks at and drives a top-level X window found by its exact title, as a person at the screen would:
 *   xwin find  TITLE          prints "x y width height map-state" of the window
 *   xwin close TITLE          asks it to close, as a window manager's close button does
 *   xwin pixel TITLE X Y      prints the colour at window-relative X,Y as rrggbb
 *   xwin click TITLE X Y      moves the pointer to window-relative X,Y and clicks the first button
 * Exit status 0 on success, 1 when no window has that title, 2 on misuse or a missing display. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Without a window manager the toplevel is a direct child of the root; with one it sits one level
 * down inside a frame. Two levels cover both. */
static Window find_titled(Display *dpy, Window parent, const char *title, int depth) {
  Atom net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Window root_ret, parent_ret, *children = NULL, found = None;
  unsigned int count = 0;
  if (!XQueryTree(dpy, parent, &root_ret, &parent_ret, &children, &count)) return None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *name = NULL;
    if (XGetWindowProperty(dpy, children[i], net_wm_name, 0, 1024, False, utf8, &type, &format,
                           &items, &after, &name) == Success && name) {
      if (strcmp((const char *)name, title) == 0) found = children[i];
      XFree(name);
    }
    if (found == None && depth > 0) found = find_titled(dpy, children[i], title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: xwin find|close|pixel|click TITLE [X Y]\n");
    return 2;
  }
  const char *verb = argv[1], *title = argv[2];
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "xwin: cannot open display\n");
    return 2;
  }
  Window win = find_titled(dpy, DefaultRootWindow(dpy), title, 1);
  if (win == None) {
    XCloseDisplay(dpy);
    return 1;
  }
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, win, &attrs);
  int x = argc > 4 ? atoi(argv[3]) : 0, y = argc > 4 ? atoi(argv[4]) : 0;
  int status = 0;

  if (strcmp(verb, "find") == 0) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(dpy, win, attrs.root, 0, 0, &root_x, &root_y, &child);
    printf("%d %d %d %d %s\n", root_x, root_y, attrs.width, attrs.height,
           attrs.map_state == IsViewable ? "viewable" : "unmapped");
  } else if (strcmp(verb, "close") == 0) {
    /* The ICCCM close request: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. GTK turns
     * it into "delete-event", exactly what the title bar's close button produces. */
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, win, False, NoEventMask, &ev);
  } else if (strcmp(verb, "pixel") == 0 && argc > 4) {
    XImage *img = XGetImage(dpy, win, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) {
      status = 2;
    } else {
      unsigned long p = XGetPixel(img, 0, 0);
      printf("%02lx%02lx%02lx\n", (p & img->red_mask) >> 16, (p & img->green_mask) >> 8,
             p & img->blue_mask);
      XDestroyImage(img);
    }
  } else if (strcmp(verb, "click") == 0 && argc > 4) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(dpy, win, attrs.root, x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, 30);
    XTestFakeButtonEvent(dpy, 1, False, 30);
  } else {
    fprintf(stderr, "xwin: unknown verb or missing coordinates\n");
    status = 2;
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return status;
}
