/* Looks at and drives a top-level X window found by its exact title, as a person at the screen would:
 *   xwin find  TITLE          prints "x y width height map-state" of the window
 *   xwin close TITLE          asks it to close, as a window manager's close button does
 *   xwin pixel TITLE X Y      prints the colour at window-relative X,Y as rrggbb
 *   xwin click TITLE X Y      moves the pointer to window-relative X,Y and clicks the first button
 *   xwin dblclick TITLE X Y   the same with a double click
 *   xwin drop TITLE X Y PATH  drags the file PATH from another program onto window-relative X,Y
 *                             and drops it there (XDND), as a file manager does; prints the
 *                             target's answer ("accepted" or "refused") once it has finished
 * Exit status 0 on success, 1 when no window has that title, 2 on misuse or a missing display,
 * 3 when a drop was not taken or not answered. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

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

/* --- XDND, the drag-and-drop protocol of X, version 5 --- */

static void send_xdnd(Display *dpy, Window target, const char *type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev;
  memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = target;
  ev.xclient.message_type = XInternAtom(dpy, type, False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &ev);
  XFlush(dpy);
}

/* "file://" and the path with every byte outside the unreserved set percent-encoded. */
static char *file_uri_list(const char *path) {
  size_t n = strlen(path);
  char *out = malloc(7 + 3 * n + 3), *p = out;
  p += sprintf(p, "file://");
  for (const unsigned char *c = (const unsigned char *)path; *c; ++c) {
    if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || strchr("-._~/", *c))
      *p++ = (char)*c;
    else
      p += sprintf(p, "%%%02X", *c);
  }
  strcpy(p, "\r\n");
  return out;
}

/* Answers the target's requests for the dragged data until a client message of `type` arrives
 * from it; returns that message's data.l[1], or -1 after ten seconds. */
static long serve_until(Display *dpy, const char *type, const char *uris) {
  Atom wanted = XInternAtom(dpy, type, False), uri_list = XInternAtom(dpy, "text/uri-list", False);
  time_t deadline = time(NULL) + 10;
  while (time(NULL) < deadline) {
    if (!XPending(dpy)) {
      fd_set fds;
      FD_ZERO(&fds);
      FD_SET(ConnectionNumber(dpy), &fds);
      struct timeval tick = {0, 100000};
      select(ConnectionNumber(dpy) + 1, &fds, NULL, NULL, &tick);
      continue;
    }
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == SelectionRequest) {
      XSelectionRequestEvent *req = &ev.xselectionrequest;
      XEvent reply;
      memset(&reply, 0, sizeof reply);
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = req->requestor;
      reply.xselection.selection = req->selection;
      reply.xselection.target = req->target;
      reply.xselection.time = req->time;
      reply.xselection.property = None;
      if (req->target == uri_list && req->property != None) {
        XChangeProperty(dpy, req->requestor, req->property, uri_list, 8, PropModeReplace,
                        (const unsigned char *)uris, (int)strlen(uris));
        reply.xselection.property = req->property;
      }
      XSendEvent(dpy, req->requestor, False, NoEventMask, &reply);
      XFlush(dpy);
    } else if (ev.type == ClientMessage && ev.xclient.message_type == wanted) {
      return ev.xclient.data.l[1];
    }
  }
  return -1;
}

static int xdnd_drop(Display *dpy, Window target, int root_x, int root_y, const char *path) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char *aware = NULL;
  if (XGetWindowProperty(dpy, target, XInternAtom(dpy, "XdndAware", False), 0, 1, False, AnyPropertyType, &type,
                         &format, &items, &after, &aware) != Success || !aware || items == 0) {
    fprintf(stderr, "xwin: the window takes no drops (no XdndAware)\n");
    if (aware) XFree(aware);
    return 3;
  }
  long version = *(long *)aware < 5 ? *(long *)aware : 5;
  XFree(aware);

  Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, XInternAtom(dpy, "XdndSelection", False), source, CurrentTime);
  char *uris = file_uri_list(path);
  long copy = (long)XInternAtom(dpy, "XdndActionCopy", False);
  int status = 3;

  send_xdnd(dpy, target, "XdndEnter", (long)source, version << 24, (long)XInternAtom(dpy, "text/uri-list", False), 0, 0);
  /* Two positions: the first announces the drag, the second moves it over the window. */
  for (int step = 0; step < 2; ++step) {
    send_xdnd(dpy, target, "XdndPosition", (long)source, 0, ((long)(root_x + step) << 16) | (root_y + step),
              CurrentTime, copy);
    if (serve_until(dpy, "XdndStatus", uris) < 0) goto done;
  }
  send_xdnd(dpy, target, "XdndDrop", (long)source, 0, CurrentTime, 0, 0);
  long finished = serve_until(dpy, "XdndFinished", uris);
  if (finished >= 0) {
    printf("%s\n", (finished & 1) ? "accepted" : "refused");
    status = 0;
  }
done:
  if (status != 0) fprintf(stderr, "xwin: the drop was not answered\n");
  free(uris);
  XDestroyWindow(dpy, source);
  return status;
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
  } else if ((strcmp(verb, "click") == 0 || strcmp(verb, "dblclick") == 0) && argc > 4) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(dpy, win, attrs.root, x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
    for (int i = strcmp(verb, "dblclick") == 0 ? 2 : 1; i > 0; --i) {
      XTestFakeButtonEvent(dpy, 1, True, 30);
      XTestFakeButtonEvent(dpy, 1, False, 30);
    }
  } else if (strcmp(verb, "drop") == 0 && argc > 5) {
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(dpy, win, attrs.root, x, y, &root_x, &root_y, &child);
    status = xdnd_drop(dpy, win, root_x, root_y, argv[5]);
  } else {
    fprintf(stderr, "xwin: unknown verb or missing coordinates\n");
    status = 2;
  }
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return status;
}
