import { NotificationWindow } from '../windows/notification/NotificationWindow';
import { mount } from './mount';

mount(<NotificationWindow />);
